// The help screen: four picture pages turned by the previous and next buttons.
#include "screens/help_screen.h"

#include "screens/main_menu.h"
#include "screens/widgets.h"
#include "world/caption_sprite.h"
#include "world/world.h"

namespace brakkon::screens {
namespace {

// The Help entry (slot 4) stays lit while this screen is up, and Esc goes back by it.
constexpr int kOwnMenuSlot = kHelpSlot;
constexpr int kPreviousSlot = 7;
constexpr int kNextSlot = 8;
// Four with the four pictures; both page buttons wrap around this count.
constexpr int kPageCount = static_cast<int>(HelpPages.size());

// Swaps the image of the one existing sprite rather than making a new one; HelpPage is 1-based, so
// page 3 shows HelpPages[2].
void ShowHelpPage(world::TWorld& world) {
  auto& s = world.Screens;
  s.HelpSprite->Image = &world.MDXImageList.Items().ItemByName(HelpPages[s.HelpPage - 1]);
}

}  // namespace

void OpenHelp(world::TWorld& world) {
  auto& s = world.Screens;
  s.GameState = world::TGameState::Help;
  s.ButtonCount = kNextSlot;
  s.HelpPage = 1;
  // Opens with Next highlighted, so a first click turns to page 2.
  s.ActiveButton = kNextSlot;
  s.FirstButton = kPreviousSlot;
  s.LastButton = kNextSlot;
  s.ScreenCaption->Visible = false;
  world.MDXTimer.SetEnabled(true);
  engine::TSpriteEngine& root = world.MDXSpriteEngine.Engine();
  s.HelpSprite =
      new world::TCaptionSprite(&root, world, world.MDXImageList, HelpPages[s.HelpPage - 1]);
  s.HelpSprite->X = 14;
  s.HelpSprite->Y = 115;
  s.HelpSprite->SetZ(2);
  s.Buttons[kPreviousSlot] = new TMenuButton(&root, world, "Previous", "Previous", 1, 0, 36, 428);
  s.Buttons[kNextSlot] = new TMenuButton(&root, world, "Next", "Next", 1, 0, 462, 428);
}

void CloseHelp(world::TWorld& world) {
  auto& s = world.Screens;
  delete s.HelpSprite;
  s.HelpSprite = nullptr;
  FreeButtons(world, kPreviousSlot, kNextSlot);
  world.MDXTimer.SetEnabled(false);
}

void HelpTick(world::TWorld& world, const world::TickInput& input) {
  auto& s = world.Screens;
  RefreshButtons(world);
  NavigateHorizontal(world, input.states, false);
  // NavigateHorizontal sets this flag when Left or Right is pushed past the end button; the flag
  // is cleared after one Click so the overrun acts only once.
  if (s.NavOverrun) {
    world.Services().Click();
    s.NavOverrun = false;
  }
  s.Buttons[kOwnMenuSlot]->Activate();
  // The overrun click may have closed the screen already (Left with the pointer
  // resting on a lower main-menu slot); closing it twice would free it twice.
  const int active = s.ActiveButton;
  if (s.GameState == world::TGameState::Help && active != 0 && active != kOwnMenuSlot &&
      active != kPreviousSlot && active != kNextSlot) {
    CloseHelp(world);
    ShowMainMenu(world, false, 0);
  }
  world.BeginFrame(input.lagCount, true);
  world.EndFrame();
}

void HelpClick(world::TWorld& world) {
  auto& s = world.Screens;
  switch (s.ActiveButton) {
    case 0:
      break;
    case kPreviousSlot:
      // Previous wraps: page 1 goes to page 4.
      s.HelpPage = s.HelpPage == 1 ? kPageCount : s.HelpPage - 1;
      ShowHelpPage(world);
      break;
    case kNextSlot:
      // Next wraps: page 4 goes back to page 1.
      s.HelpPage = s.HelpPage == kPageCount ? 1 : s.HelpPage + 1;
      ShowHelpPage(world);
      break;
    // Any other nonzero slot is a main-menu slot, so the screen closes and the menu re-enters
    // without a rebuild.
    default:
      CloseHelp(world);
      ShowMainMenu(world, false, 0);
      break;
  }
}

const world::StateEntry kHelpState = {
    .tick = &HelpTick,
    .click = &HelpClick,
    .keysClick = true,
    .escSlot = kOwnMenuSlot,
};

}  // namespace brakkon::screens
