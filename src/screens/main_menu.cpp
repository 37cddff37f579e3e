// The main menu: panels and buttons that slide in, the hint caption, the six entries.
#include "screens/main_menu.h"

#include <array>

#include "records/web_links.h"
#include "screens/car_select_screen.h"
#include "screens/help_screen.h"
#include "screens/high_score_screen.h"
#include "screens/options_screen.h"
#include "screens/widgets.h"
#include "world/caption_sprite.h"
#include "world/scroll_background.h"
#include "world/world.h"

namespace brakkon::screens {
namespace {

// One main-menu entry: its active and inactive images, the pattern passed to the button for both
// states, its row y, and the hint caption shown while it is highlighted.
struct MenuSlot {
  const char* activeImage;
  const char* inactiveImage;
  int pattern;
  int y;  // px
  const char* hintCaption;
};

// Indexed by slot minus 1. Exit has its own images, so its pattern is 0 again.
constexpr std::array<MenuSlot, 6> kSlots = {{
    {"MainMenuButtons_Active", "MainMenuButtons_Inactive", 0, 115, "StartCaption"},
    {"MainMenuButtons_Active", "MainMenuButtons_Inactive", 1, 175, "OptionsCaption"},
    {"MainMenuButtons_Active", "MainMenuButtons_Inactive", 2, 238, "HighScoresCaption"},
    {"MainMenuButtons_Active", "MainMenuButtons_Inactive", 3, 300, "HelpCaption"},
    {"MainMenuButtons_Active", "MainMenuButtons_Inactive", 4, 362, "VisitWWWCaption"},
    {"MainMenu_ExitActive", "MainMenu_ExitInactive", 0, 424, "ExitCaption"},
}};

// Six: the Exit slot is the highest menu slot.
constexpr int kMenuSlotCount = kExitSlot;
// The buttons start at x 800 and move 7 px per tick while Buttons[1] is right of 558: 34 steps
// reach 562, the 35th reaches 555, and the next tick ends the slide.
constexpr int kButtonsStartX = 800;  // px: off the right edge
constexpr int kButtonsStopX = 558;   // px: sliding stops once at or left of it
constexpr int kButtonStep = 7;       // px per tick
constexpr int kUpPanelStep = 3;      // px per tick
constexpr int kDownPanelStep = 2;    // px per tick
constexpr int kHintX = 30;
constexpr int kHintY = 190;

// MainMenuTick runs the step for the current phase; the slide goes panels, then buttons, then
// interactive.
enum MenuPhase { kInteractive = 0, kPanelsSliding = 1, kButtonsSliding = 3 };
constexpr int kEntryHighScores = 3;  // MenuEntry: open the table once the buttons rest

// Shows the highlighted slot's hint caption and hides it when nothing is highlighted; a highlight
// above slot 6 keeps the previous image.
void InteractiveStep(world::TWorld& world, io::TInputStates held) {
  auto& s = world.Screens;
  NavigateVertical(world, held, true);
  RefreshButtons(world);
  s.ScreenCaption->Visible = true;
  if (s.ActiveButton == 0) {
    s.ScreenCaption->Visible = false;
  } else if (s.ActiveButton >= 1 && s.ActiveButton <= kMenuSlotCount) {
    s.ScreenCaption->Image =
        &world.MDXImageList.Items().ItemByName(kSlots[s.ActiveButton - 1].hintCaption);
  }
  // A pending high-score entry opens that screen only once the menu is interactive, and it is
  // cleared so this happens once.
  if (s.MenuEntry == kEntryHighScores) {
    OpenHighScores(world);
    s.MenuEntry = 0;
  }
}

// The top panel moves down 3 px per tick until its top is at or below 0. The bottom panel moves up
// 2 px until its bottom is at or above 600. Each stops on its own, and the phase changes only once
// both have arrived.
void SlidePanels(world::TWorld& world) {
  auto& s = world.Screens;
  if (s.UpPanel->Y < 0) s.UpPanel->Y += kUpPanelStep;
  if (s.DownPanel->Y > 600 - s.DownPanel->Height) s.DownPanel->Y -= kDownPanelStep;
  if (s.UpPanel->Y >= 0 && s.DownPanel->Y <= 600 - s.DownPanel->Height)
    s.MenuPhase = kButtonsSliding;
}

// Only Buttons[1] is tested, but every slot from 1 to ButtonCount moves together, so the rows stay
// aligned.
void SlideButtons(world::TWorld& world) {
  auto& s = world.Screens;
  if (s.Buttons[1]->X > kButtonsStopX) {
    for (int i = 1; i <= s.ButtonCount; ++i) s.Buttons[i]->X -= kButtonStep;
  } else {
    s.MenuPhase = kInteractive;
  }
}

}  // namespace

// Always resets the state and slot range 1 to 6. Without full it builds nothing, so the caption,
// panels and buttons 1 to 6 must remain from an earlier full build.
void ShowMainMenu(world::TWorld& world, bool full, int entry) {
  auto& s = world.Screens;
  s.GameState = world::TGameState::MainMenu;
  s.ButtonCount = kMenuSlotCount;
  s.FirstButton = 1;
  s.LastButton = kMenuSlotCount;
  s.MenuEntry = entry;
  if (full) {
    world.Services().StartMusic();
    // Entry 0 highlights Start and entry 3 highlights High Scores; any other entry keeps the
    // current highlight.
    if (entry == 0) s.ActiveButton = kStartSlot;
    if (entry == kEntryHighScores) s.ActiveButton = kHighScoresSlot;
    // Clicks are ignored until the slide-in ends.
    s.MenuPhase = kPanelsSliding;
    s.ScrollBackground->Image = &world.MDXImageList.Items().ItemByName("MainMenuBackground");
    engine::TSprite* root = &world.MDXSpriteEngine.Engine();
    // The hint sprite starts with the "NullCaption" image; InteractiveStep swaps in each slot's
    // hint later.
    s.ScreenCaption = new world::TCaptionSprite(root, world, world.MDXImageList, "NullCaption");
    s.ScreenCaption->X = kHintX;
    s.ScreenCaption->Y = kHintY;
    s.UpPanel = new world::TCaptionSprite(root, world, world.MDXImageList, "UpPanel");
    s.UpPanel->X = 0;
    // The panels start just off screen: the top one above y 0 and the bottom one below y 600,
    // right-aligned to x 800.
    s.UpPanel->Y = -s.UpPanel->Image->Height();
    s.DownPanel = new world::TCaptionSprite(root, world, world.MDXImageList, "DownPanel");
    s.DownPanel->X = 800 - s.DownPanel->Width;
    s.DownPanel->Y = 600;
    for (int i = 1; i <= kMenuSlotCount; ++i) {
      const MenuSlot& slot = kSlots[i - 1];
      s.Buttons[i] = new TMenuButton(root, world, slot.activeImage, slot.inactiveImage,
                                     slot.pattern, slot.pattern, kButtonsStartX, slot.y);
    }
  }
  // Re-entry shows the caption again, since every sub-screen hides it on open.
  s.ScreenCaption->Visible = true;
  world.MDXTimer.SetEnabled(true);
}

void ReturnToMainMenu(world::TWorld& world) {
  ShowMainMenu(world, true, kEntryHighScores);
}

void MainMenuTick(world::TWorld& world, const world::TickInput& input) {
  auto& s = world.Screens;
  if (s.MenuPhase == kInteractive) InteractiveStep(world, input.states);
  // A state change by the interactive step (the high-score screen opening)
  // still finishes this frame with the menu's own steps.
  if (s.MenuPhase == kPanelsSliding) SlidePanels(world);
  // SlidePanels can switch to the button phase, so the buttons start moving in that same tick.
  if (s.MenuPhase == kButtonsSliding) SlideButtons(world);
  world.BeginFrame(input.lagCount, true);
  world.EndFrame();
}

void CloseMainMenu(world::TWorld& world) {
  auto& s = world.Screens;
  // Frees slots 1 to ButtonCount, then zeroes the count so nothing stale is iterated.
  FreeButtons(world, 1, s.ButtonCount);
  s.ButtonCount = 0;
  delete s.ScreenCaption;
  delete s.UpPanel;
  delete s.DownPanel;
  s.ScreenCaption = s.UpPanel = s.DownPanel = nullptr;
  world.MDXTimer.SetEnabled(false);
}

void MainMenuClick(world::TWorld& world) {
  auto& s = world.Screens;
  if (s.MenuPhase != kInteractive) return;
  switch (s.ActiveButton) {
    case kStartSlot:
      OpenCarSelect(world);
      break;
    case kOptionsSlot:
      OpenOptions(world);
      break;
    case kHighScoresSlot:
      OpenHighScores(world);
      break;
    case kHelpSlot:
      OpenHelp(world);
      break;
    case kVisitWebSlot:
      // Opens the web site address built from ScoreHost; the menu stays as it is.
      world.Services().OpenAddress(records::WebSiteAddress(world.Records.ScoreHost));
      break;
    case kExitSlot:
      // Frees the menu's sprites before the Exit service is called.
      CloseMainMenu(world);
      world.Services().Exit();
      break;
    default:
      break;
  }
}

// The open hook is the full build with entry 3, and Esc does nothing here.
const world::StateEntry kMainMenuState = {
    .open = &ReturnToMainMenu,
    .tick = &MainMenuTick,
    .click = &MainMenuClick,
    .keysClick = true,
    .escSlot = world::kEscIgnored,
};

}  // namespace brakkon::screens
