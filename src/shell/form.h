// The main window: owns the game's world for the whole run, answers its
// services, and dispatches ticks, clicks and keys by the game state's entry.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "io/music.h"
#include "platform/platform.h"
#include "shell/settings.h"
#include "world/services.h"
#include "world/world.h"

namespace brakkon::shell {

class TMForm final : public world::IServices {
 public:
  // Builds the world with the form's settings; nothing is loaded or shown
  // until FormCreate.
  explicit TMForm(platform::IPlatform& platform);
  ~TMForm() override;
  TMForm(const TMForm&) = delete;
  TMForm& operator=(const TMForm&) = delete;

  // Start-up: archives, generator, display mode, background, main menu. Raises
  // the first error met; the later steps do not run.
  void FormCreate();
  // The window is going away: saves and hands off once.
  void FormDestroy();

  // One frame timer tick: music, input states, then the current state's tick.
  void MDXTimerTimer(int lagCount);
  // Window events, each run under the default error handler.
  void DispatchEvent(const platform::Event& event);
  // Runs `handler`; an error escaping it is shown in a message box and the game goes on.
  template <typename Handler>
  void Guarded(Handler&& handler) {
    try {
      handler();
    } catch (const std::exception& error) {
      ShowError(error);
    }
  }
  void ShowError(const std::exception& error);

  // Saves options and scores; with `handOff` opens the link file; ends the message loop.
  void ShutDown(bool handOff);
  // Ends the message loop with nothing saved or handed off, now or when the form
  // goes: a playback must leave the player's files as they were.
  void EndWithoutSaving() { destroyed_ = terminated_ = true; }

  // Before FormCreate: the display mode of this run (true = full screen). The
  // options file keeps its value unless the player switches the mode in the game.
  void SetDisplayOverride(std::optional<bool> fullScreen) { displayOverride_ = fullScreen; }
  void SetWindowMode();
  void SetFullScreenMode();

  // Event handlers.
  void MDXDrawClick(int x, int y);
  void MDXDrawMouseMove(int x, int y);
  void FormKeyPress(char key);
  void FormKeyDown(int key, bool alt, bool ctrl);
  void FormKeyUp(int key, bool alt, bool ctrl);
  void MDXDrawInitialize();
  void MDXDrawFinalize();

  platform::IPlatform& Platform() { return platform_; }
  world::TWorld& World() { return world_; }
  // A Ctrl key that fires is held, as the window's key events tell.
  bool CtrlHeld() const { return keyCtrl_; }
  const world::TWorld& World() const { return world_; }

  io::TMusicState Music;     // MusicHandle, MusicOrder
  shell::Settings Settings;  // the settings file's values, read at start-up

  // The world's services.
  void EnterState(world::TGameState state) override;
  void Click() override;
  void TypeKey(char key) override { FormKeyPress(key); }
  void Exit() override { ShutDown(false); }
  bool Terminated() const override { return terminated_; }
  // Display mode switching by Options.FullScreen.
  void ApplyDisplayMode() override;
  void ShowPointer(bool show) override;
  void PlaySound(std::string_view name, bool wait) override;
  void StopSound(std::string_view name) override;
  void StartMusic() override;
  void StopMusic() override;
  void OpenAddress(const std::string& address) override;
  platform::IHttp& Http() override { return platform_.Http(); }
  platform::IDialogs& Dialogs() override { return platform_.Dialogs(); }
  void FirstFrameShown() override { platform_.StartupPhase("first frame"); }

  // Told the name of every effect PlaySound starts (the replay tool lists them per tick).
  std::function<void(std::string_view name)> OnSoundPlayed;
  // Race recording hooks: told of every timer tick before its input refresh and
  // after its handler, and of a click that opened a race, with the generator's
  // state from before the click (the race's first random draw comes after it).
  std::function<void(int lagCount)> OnTickStarting;
  std::function<void()> OnTickDone;
  std::function<void(std::uint32_t seed)> OnRaceOpened;

  static constexpr int kTickIntervalMs = 30;

 private:
  // The pad's presses of this tick, as the state takes them.
  void PadPresses();
  // Reads the settings file and hands its values to the platform and the components.
  void ApplySettings();
  // Loads both image archives, from mappings of their files where the platform offers them.
  void LoadArchives();

  platform::IPlatform& platform_;
  world::TWorld world_;
  bool terminated_ = false;
  bool startedUp_ = false;  // FormCreate ran to its end
  bool destroyed_ = false;
  bool haveSavedPlacement_ = false;
  platform::WindowPlacement savedPlacement_;
  std::optional<bool> displayOverride_;  // set while the run's mode is not the player's choice
  bool savedFullScreen_ = false;         // Options.FullScreen as read, put back when saving
  bool ctrlFires_ = true;                // the fire keys list a Ctrl key
  bool keyCtrl_ = false;                 // a Ctrl key is held; each tick's input carries it
  io::TInputStates padStates_;  // the joystick's own states at the last tick, to see its presses
};

}  // namespace brakkon::shell
