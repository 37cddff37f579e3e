// The main menu: the hub shown at start-up and around the sub-screens.
#pragma once

#include "world/state_entry.h"

namespace brakkon::world {
class TWorld;
}

namespace brakkon::screens {

// The main menu's button slots. A sub-screen shown beside the menu keeps its
// own entry's slot highlighted and goes back by it.
inline constexpr int kStartSlot = 1;
inline constexpr int kOptionsSlot = 2;
inline constexpr int kHighScoresSlot = 3;
inline constexpr int kHelpSlot = 4;
inline constexpr int kVisitWebSlot = 5;
inline constexpr int kExitSlot = 6;

// Full build (panels and buttons slide in, menu music; entry 3 opens the
// high-score screen once the buttons rest) or re-entry from a sub-screen.
void ShowMainMenu(world::TWorld& world, bool full, int entry);
// Back after a game: the full build, then the high-score screen.
void ReturnToMainMenu(world::TWorld& world);
// One frame of the main menu: the slide-in, then navigation and the hint caption.
void MainMenuTick(world::TWorld& world, const world::TickInput& input);
// Frees the menu's sprites before a race and at exit.
void CloseMainMenu(world::TWorld& world);
// What acting on slots 1 to 6 does; nothing while the menu slides in.
void MainMenuClick(world::TWorld& world);

// The main menu: back after a game it slides in and opens the high-score table.
extern const world::StateEntry kMainMenuState;

}  // namespace brakkon::screens
