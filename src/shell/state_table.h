// The one table that says what each game state does.
#pragma once

#include "world/game_state.h"
#include "world/state_entry.h"

namespace brakkon::shell {

// The entry of `state`; a state without one (no number the game uses) gets an
// entry that does nothing.
const world::StateEntry& EntryFor(world::TGameState state);

}  // namespace brakkon::shell
