// One game: its start, its levels, the road-object slots and the race tick.
#pragma once

#include <cstdint>

#include "race/road_objects.h"
#include "world/state_entry.h"

namespace brakkon::world {
class TWorld;
}

namespace brakkon::race {

// px of road in level `level`.
std::int32_t LevelLength(std::int32_t level);
// s on the clock of level `level`.
std::int32_t LevelTime(std::int32_t level);
// The spawn weight of `kind` (1..34) in `level`.
double SpawnWeight(int kind, std::int32_t level);

// Starts a game once the panels, progress marker and needle exist: the car, level 1.
void NewGame(world::TWorld& world);
// (Re)starts `level` with the current score and lives.
void StartLevel(world::TWorld& world, std::int32_t level);
// The state-1 tick, after the shell has refreshed the input states.
void RaceTick(world::TWorld& world, const world::TickInput& input);
// Puts one object of `kind` into the first free slot where it finds a place.
void SpawnObject(world::TWorld& world, RoadKind kind);
void FreeRoadObjects(world::TWorld& world);

void PauseRace(world::TWorld& world);
void ResumeRace(world::TWorld& world);
void OpenFinishPrompt(world::TWorld& world);
void CloseFinishPrompt(world::TWorld& world);

// The race: opened with the chosen car; typed keys play no part in it.
extern const world::StateEntry kRaceState;

}  // namespace brakkon::race
