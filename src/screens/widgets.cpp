// Picture buttons, captions and the button-slot routines.
#include "screens/widgets.h"

#include "world/world.h"

namespace brakkon::screens {

TMenuButton::TMenuButton(engine::TSprite* parent, world::TWorld& world,
                         std::string_view activeImageName, std::string_view inactiveImageName,
                         int activePattern, int inactivePattern, int x, int y)
    : engine::TImageSprite(parent),
      ActiveImageName(activeImageName),
      InactiveImageName(inactiveImageName),
      ActivePattern(activePattern),
      InactivePattern(inactivePattern),
      world_(world) {
  Image = &world.MDXImageList.Items().ItemByName(InactiveImageName);
  Width = Image->Width();
  Height = Image->Height();
  AnimFrames = Image->PatternCount();
  AnimLoop = true;
  AnimRate = 0;
  AnimPosition = InactivePattern;
  X = x;
  Y = y;
  SetZ(4);
}

void TMenuButton::MoveSelf(int moveAmount) {
  engine::TImageSprite::MoveSelf(moveAmount);
}

void TMenuButton::Activate() {
  Image = &world_.MDXImageList.Items().ItemByName(ActiveImageName);
  AnimPosition = ActivePattern;
}

void TMenuButton::Deactivate() {
  Image = &world_.MDXImageList.Items().ItemByName(InactiveImageName);
  AnimPosition = InactivePattern;
}

namespace {

// A slot that holds a button of the current screen. Every read of a slot by a
// computed number goes through it: the highlight can be left on a number the
// current screen does not use (a main-menu slot while a sub-screen is up).
TMenuButton* LiveButton(world::ScreenState& s, int slot) {
  if (slot < 1 || slot > s.ButtonCount || slot >= static_cast<int>(s.Buttons.size())) {
    return nullptr;
  }
  return s.Buttons[slot];
}

// A step to a neighbour slot is kept even when the neighbour is a main-menu
// slot outside the screen's range (the screen then closes at its tick); a
// step that would leave the screen's slots altogether lands in the range, at
// `fallback`, so no press can ever walk the highlight to 0 or below.
void SettleStep(world::ScreenState& s, int next, int fallback) {
  s.ActiveButton = LiveButton(s, next) != nullptr ? next : fallback;
}

}  // namespace

void FreeButtons(world::TWorld& world, int first, int last) {
  auto& buttons = world.Screens.Buttons;
  for (int slot = first; slot <= last; ++slot) {
    delete buttons[slot];
    buttons[slot] = nullptr;
  }
}

void RefreshButtons(world::TWorld& world) {
  auto& s = world.Screens;
  for (int i = 1; i <= s.ButtonCount; ++i) {
    TMenuButton* button = LiveButton(s, i);
    if (i == s.ActiveButton || button == nullptr) continue;
    button->Deactivate();
    button->IsActive = false;
  }
  TMenuButton* active = LiveButton(s, s.ActiveButton);
  if (active != nullptr && !active->IsActive) {
    active->Activate();
    active->IsActive = true;
    world.Services().PlaySound("Button_Activated", false);
  }
}

void HoverTest(world::TWorld& world) {
  auto& s = world.Screens;
  for (int i = 1; i <= s.ButtonCount; ++i) {
    const TMenuButton* b = LiveButton(s, i);
    if (b == nullptr) continue;
    if (b->Y <= s.MouseY && s.MouseY <= b->Y + b->Height && b->X <= s.MouseX &&
        s.MouseX <= b->X + b->Width) {
      s.ActiveButton = i;
      return;
    }
  }
}

void StepForward(world::TWorld& world, bool wrap) {
  auto& s = world.Screens;
  s.NavOverrun = false;
  if (wrap) {
    SettleStep(s, s.ActiveButton == s.LastButton ? s.FirstButton : s.ActiveButton + 1,
               s.FirstButton);
  } else if (s.ActiveButton < s.LastButton) {
    SettleStep(s, s.ActiveButton + 1, s.FirstButton);
  } else {
    s.NavOverrun = true;
  }
  s.NavReady = false;
}

void StepBackward(world::TWorld& world, bool wrap) {
  auto& s = world.Screens;
  s.NavOverrun = false;
  if (wrap) {
    SettleStep(s, s.ActiveButton == s.FirstButton ? s.LastButton : s.ActiveButton - 1,
               s.LastButton);
  } else if (s.ActiveButton > s.FirstButton) {
    SettleStep(s, s.ActiveButton - 1, s.LastButton);
  } else {
    s.NavOverrun = true;
  }
  s.NavReady = false;
}

void NavigateVertical(world::TWorld& world, io::TInputStates held, bool wrap) {
  const bool up = held.Has(io::TInputState::InputUp);
  const bool down = held.Has(io::TInputState::InputDown);
  auto& s = world.Screens;
  if (up && s.NavReady) StepBackward(world, wrap);
  if (down && s.NavReady) StepForward(world, wrap);
  if (!up && !down) s.NavReady = true;
}

void NavigateHorizontal(world::TWorld& world, io::TInputStates held, bool wrap) {
  const bool right = held.Has(io::TInputState::InputRight);
  const bool left = held.Has(io::TInputState::InputLeft);
  auto& s = world.Screens;
  if (right && s.NavReady) StepForward(world, wrap);
  if (left && s.NavReady) StepBackward(world, wrap);
  if (!right && !left) s.NavReady = true;
}

void PlayPressSound(world::TWorld& world) {
  if (world.Screens.GameState != world::TGameState::Race)
    world.Services().PlaySound("Button_Pressed", false);
}

}  // namespace brakkon::screens
