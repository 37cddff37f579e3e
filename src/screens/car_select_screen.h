// The car selection (four cars; choosing one starts the race), shown beside the
// main menu in slots 7 to 10.
#pragma once

#include "world/state_entry.h"

namespace brakkon::world {
class TWorld;
}

namespace brakkon::screens {

// Builds the screen's sprites and buttons, sets the game state and enables the timer.
void OpenCarSelect(world::TWorld& world);
// One frame of the screen; closes it when the highlight reaches another main-menu slot.
void CarSelectTick(world::TWorld& world, const world::TickInput& input);
// Frees exactly the sprites OpenCarSelect made and disables the timer.
void CloseCarSelect(world::TWorld& world);
// What a click (or a key acting as one) does on the highlighted button while the
// screen is up; the press sound has already been played. A car starts the race.
void CarSelectClick(world::TWorld& world);

// The car selection; Esc goes back by its own main-menu slot.
extern const world::StateEntry kCarSelectState;

}  // namespace brakkon::screens
