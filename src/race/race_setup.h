// Race set-up.
#pragma once

#include <cstdint>

#include "world/state_entry.h"

namespace brakkon::world {
class TWorld;
}

namespace brakkon::race {

// Starts a race with Race.CarModel; the main menu has been closed by the caller.
void OpenRace(world::TWorld& world);
void SetRoadGround(world::TWorld& world);

// The moment the race is being set up.
extern const world::StateEntry kRaceSetupState;

}  // namespace brakkon::race
