// The car selection: four car portraits; acting on one closes the menus and starts the race.
#include "screens/car_select_screen.h"

#include <array>
#include <string>

#include "screens/main_menu.h"
#include "screens/widgets.h"
#include "world/caption_sprite.h"
#include "world/world.h"

namespace brakkon::screens {
namespace {

// Each tick re-activates this slot (Start, slot 1) so the main menu's Start entry stays lit beside
// the cars, and Esc goes back by it.
constexpr int kOwnMenuSlot = kStartSlot;
// The four cars take slots 7 to 10, above the main menu's slots 1 to 6, which stay alive in the
// same Buttons array while this screen is up.
constexpr int kFirstCarSlot = 7;
constexpr int kLastCarSlot = 10;
// Indexed by slot minus kFirstCarSlot, so slot 9 sits at x 282.
constexpr std::array<int, 4> kCarX = {41, 162, 282, 406};  // px
constexpr int kCarY = 161;                                 // px

bool IsCarSlot(int slot) {
  return slot >= kFirstCarSlot && slot <= kLastCarSlot;
}

}  // namespace

void OpenCarSelect(world::TWorld& world) {
  auto& s = world.Screens;
  s.GameState = world::TGameState::CarSelect;
  // The count is the highest slot in use (10), not the number of cars, because slots 1 to 6 still
  // hold the main menu's buttons.
  s.ButtonCount = kLastCarSlot;
  s.FirstButton = kFirstCarSlot;
  s.LastButton = kLastCarSlot;
  s.ActiveButton = kFirstCarSlot;
  s.ScreenCaption->Visible = false;
  world.MDXTimer.SetEnabled(true);
  engine::TSpriteEngine& root = world.MDXSpriteEngine.Engine();
  s.CarSelectBackground =
      new world::TCaptionSprite(&root, world, world.MDXImageList, "StartGameBackground");
  s.CarSelectBackground->X = 14;
  s.CarSelectBackground->Y = 115;
  s.CarSelectBackground->SetZ(2);
  for (int slot = kFirstCarSlot; slot <= kLastCarSlot; ++slot) {
    // Slot 7 gives "Car1" and slot 10 "Car4"; the button's active image is that name plus
    // "_Active" and its inactive image is the bare name.
    const std::string car = "Car" + std::to_string(slot - kFirstCarSlot + 1);
    s.Buttons[slot] = new TMenuButton(&root, world, car + "_Active", car, 0, 0,
                                      kCarX[slot - kFirstCarSlot], kCarY);
  }
}

void CloseCarSelect(world::TWorld& world) {
  auto& s = world.Screens;
  delete s.CarSelectBackground;
  s.CarSelectBackground = nullptr;
  // Frees only slots 7 to 10, so the main menu's buttons stay for ShowMainMenu's re-entry without
  // a rebuild.
  FreeButtons(world, kFirstCarSlot, kLastCarSlot);
  world.MDXTimer.SetEnabled(false);
}

void CarSelectTick(world::TWorld& world, const world::TickInput& input) {
  auto& s = world.Screens;
  NavigateHorizontal(world, input.states, true);
  RefreshButtons(world);
  s.Buttons[kOwnMenuSlot]->Activate();
  const int active = s.ActiveButton;
  // A highlight on any other main-menu slot, for example Options (2), closes this screen and
  // re-enters the menu without rebuilding it.
  if (active != 0 && active != kOwnMenuSlot && !IsCarSlot(active)) {
    CloseCarSelect(world);
    ShowMainMenu(world, false, 0);
  }
  world.BeginFrame(input.lagCount, true);
  world.EndFrame();
}

void CarSelectClick(world::TWorld& world) {
  const int slot = world.Screens.ActiveButton;
  // Slot 0 means nothing is highlighted, so the click does nothing.
  if (slot == 0) return;
  // Any real click first returns to the menu; a main-menu slot stops at the following check.
  CloseCarSelect(world);
  ShowMainMenu(world, false, 0);
  if (!IsCarSlot(slot)) return;
  // A car also frees the menu's own sprites before the race state is entered.
  CloseMainMenu(world);
  // Slot 8 gives car model 2.
  world.Race.CarModel = slot - kFirstCarSlot + 1;
  world.Services().EnterState(world::TGameState::Race);
}

const world::StateEntry kCarSelectState = {
    .tick = &CarSelectTick,
    .click = &CarSelectClick,
    .keysClick = true,
    .escSlot = kOwnMenuSlot,
};

}  // namespace brakkon::screens
