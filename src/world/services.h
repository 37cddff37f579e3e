// What the game's screens and its race ask of the program around them: the
// device, the desktop and the moves between game states. The shell answers;
// a test may answer instead.
#pragma once

#include <string>
#include <string_view>

#include "world/game_state.h"

namespace brakkon::platform {
class IHttp;
class IDialogs;
}  // namespace brakkon::platform

namespace brakkon::world {

class IServices {
 public:
  virtual ~IServices() = default;

  // Opens `state` the way it is opened from elsewhere (the race's end opening
  // the name entry, the car choice opening the race).
  virtual void EnterState(TGameState state) = 0;
  // Acts on the highlighted button as a click would, press sound included.
  virtual void Click() = 0;
  // A typed key, dispatched as one from the keyboard.
  virtual void TypeKey(char key) = 0;
  // The player's Exit: saves and ends the game without handing off.
  virtual void Exit() = 0;
  virtual bool Terminated() const = 0;
  // Switches the display to Options.FullScreen.
  virtual void ApplyDisplayMode() = 0;

  virtual void ShowPointer(bool show) = 0;
  // Sound effects by name; silent while Options.Sound is off.
  virtual void PlaySound(std::string_view name, bool wait) = 0;
  virtual void StopSound(std::string_view name) = 0;
  // Music by game state; silent while Options.Music is off.
  virtual void StartMusic() = 0;
  virtual void StopMusic() = 0;
  // Hands a web address to the desktop.
  virtual void OpenAddress(const std::string& address) = 0;
  virtual platform::IHttp& Http() = 0;
  virtual platform::IDialogs& Dialogs() = 0;
  // The first frame reached the screen.
  virtual void FirstFrameShown() = 0;
};

}  // namespace brakkon::world
