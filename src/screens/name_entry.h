// The name entry for a result that makes the table, and the prompt that asks
// whether to send it to the online table.
#pragma once

#include "io/dx_input.h"
#include "world/state_entry.h"

namespace brakkon::world {
class TWorld;
}

namespace brakkon::screens {

void OpenNameEntry(world::TWorld& world);
void NameEntryTick(world::TWorld& world, const world::TickInput& input);
// Puts the cursor behind the name as drawn in the last frame.
void PlaceNameCursor(world::TWorld& world);
// A typed character in the name entry (after the dispatcher's press sound).
void NameEntryKeyPress(world::TWorld& world, char key);
// The pad's letter picker, with the joystick states that went down this tick
// (edge only: holding repeats nothing). Up / Down step the last letter through
// A..Z and space, wrapping (Up: A to B); on an empty name, or after Right, they
// append a new one that starts as a space (Up gives A, Down Z). Right opens that
// new slot when the name has a letter to move on from and the field still takes a
// letter. Left or B deletes the last character as Backspace does; Start or A
// ends the entry as Enter does. In one tick: delete, Right, the step, then Enter.
void NameEntryPad(world::TWorld& world, io::TInputStates pressed);
// The typed name and the score into the table, sorted.
void StoreResult(world::TWorld& world);

void OpenSendPrompt(world::TWorld& world);
void SendPromptTick(world::TWorld& world, const world::TickInput& input);
void CloseSendPrompt(world::TWorld& world);
// OK (slot 1) sends the result; either answer leads to the main menu and its table.
void SendPromptClick(world::TWorld& world);

// The name entry: a typed key still clicks (and sounds) before it is taken.
extern const world::StateEntry kNameEntryState;
// The send prompt: any typed key clicks the highlighted answer.
extern const world::StateEntry kSendPromptState;

}  // namespace brakkon::screens
