// The options screen (display mode, music, sound, country), shown beside the
// main menu in slots 7 to 10.
#pragma once

#include "world/state_entry.h"

namespace brakkon::world {
class TWorld;
}

namespace brakkon::screens {

// Builds the screen's sprites and buttons, sets the game state and enables the timer.
void OpenOptions(world::TWorld& world);
// One frame of the screen; closes it when the highlight reaches another main-menu slot.
void OptionsTick(world::TWorld& world, const world::TickInput& input);
// Frees exactly the sprites OpenOptions made, stops country editing, disables the timer.
void CloseOptions(world::TWorld& world);
// What a click (or a key acting as one) does on the highlighted button while the
// screen is up; the press sound has already been played.
void OptionsClick(world::TWorld& world);

// The country row starts taking typed characters; the cursor shows at the first blink.
void StartCountryEdit(world::TWorld& world);
void StopCountryEdit(world::TWorld& world);
// Typed characters while the options screen is up: Enter acts as a click, Esc
// closes the screen, and the country row takes letters, spaces and Backspace.
void OptionsKeyPress(world::TWorld& world, char key);

// The options screen takes its typed keys itself.
extern const world::StateEntry kOptionsState;

}  // namespace brakkon::screens
