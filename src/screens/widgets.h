// Screen widgets: picture buttons, captions, and the routines that keep the
// highlight of the current screen's buttons right.
#pragma once

#include <string>
#include <string_view>

#include "engine/sprite.h"
#include "io/dx_input.h"

namespace brakkon::world {
class TWorld;
}

namespace brakkon::screens {

// A picture button showing one pattern of its active or inactive image (both
// from the menu pictures).
class TMenuButton : public engine::TImageSprite {
 public:
  TMenuButton(engine::TSprite* parent, world::TWorld& world, std::string_view activeImageName,
              std::string_view inactiveImageName, int activePattern, int inactivePattern, int x,
              int y);
  void MoveSelf(int moveAmount) override;
  void Activate();
  void Deactivate();

  std::string ActiveImageName;
  std::string InactiveImageName;
  std::int32_t ActivePattern = 0;
  std::int32_t InactivePattern = 0;
  bool IsActive = false;  // the last refresh switched it to its active look

 private:
  world::TWorld& world_;
};

// Frees the buttons in slots first..last and empties the slots.
void FreeButtons(world::TWorld& world, int first, int last);
// Un-highlights every live slot but the active one and highlights that one,
// sounding each change of highlight once.
void RefreshButtons(world::TWorld& world);
// After a pointer move: the first live button under the pointer (edges
// included) becomes the highlight; off every button the highlight stays.
void HoverTest(world::TWorld& world);
void StepForward(world::TWorld& world, bool wrap);
void StepBackward(world::TWorld& world, bool wrap);
// Once per tick: one slot per press of Up/Down (Left/Right); keys must be
// released before the highlight moves again.
void NavigateVertical(world::TWorld& world, io::TInputStates held, bool wrap);
void NavigateHorizontal(world::TWorld& world, io::TInputStates held, bool wrap);
// The button-press sound, except in the race.
void PlayPressSound(world::TWorld& world);

}  // namespace brakkon::screens
