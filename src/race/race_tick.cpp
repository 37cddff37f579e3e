// One game: level parameters, spawn weights, the road-object slots and the
// race tick with its banner, pause, finish question, clock and finish line.
#include "race/race_tick.h"

#include <array>
#include <cmath>

#include "race/hud.h"
#include "race/player_car.h"
#include "race/race_end.h"
#include "race/race_setup.h"
#include "race/road_objects.h"
#include "world/caption_sprite.h"
#include "world/race_state.h"
#include "world/world.h"

namespace brakkon::race {
namespace {

struct SpawnWeights {
  double multA, baseA;  // ordinary levels
  double multB, baseB;  // traffic levels (every third)
};

// Kept by design: kind 22 grows by 0.1 on traffic levels, kind 16 by 1.0 elsewhere.
constexpr std::array<SpawnWeights, world::kSpawnKindCount + 1> kWeights = {{
    {0, 0, 0, 0},           {0.4, 1.9, 0, 0},       {0.4, 1.9, 0, 0},      {0.1, 1.8, 0, 0},
    {0.15, 1.8, 0, 0},      {0.15, 1.8, 0, 0},      {0.2, 1.8, 0, 0},      {0.2, 1.8, 0, 0},
    {0.2, 1.8, 0, 0},       {0.15, 1.8, 0, 0},      {0.2, 1.8, 0.05, 1.1}, {0.1, 1.8, 0.05, 1.1},
    {0.05, 1.8, 0.03, 1.1}, {0.05, 1.8, 0.02, 1.1}, {0.1, 1.8, 0.05, 1.1}, {0.15, 1.8, 0.08, 1.1},
    {0.07, 1.0, 0.03, 1.1}, {0.2, 1.8, 0.2, 1.1},   {0.2, 1.8, 0.2, 1.1},  {0.2, 1.8, 0.2, 1.1},
    {0.2, 1.8, 0.2, 1.1},   {0.2, 1.8, 0.2, 1.1},   {0.2, 1.8, 0.2, 0.1},  {0.1, 0, 0.1, 1.8},
    {0.1, 0, 0.1, 1.8},     {0.1, 0, 0.1, 1.8},     {0.1, 0, 0.1, 1.8},    {0.1, 0, 0.1, 1.8},
    {0.1, 0, 0.1, 1.8},     {0.1, 0, 0.1, 1.8},     {0.1, 0, 0.1, 1.8},    {0.1, 0, 0.1, 1.8},
    {0.1, 0, 0.1, 1.8},     {0.1, 0, 0.1, 1.8},     {0.1, 0, 0.1, 1.8},
}};

constexpr std::int32_t kStartLives = 3;
constexpr std::int32_t kSecondMs = 1000;
constexpr std::int32_t kMessageMs = 2000;
constexpr std::int32_t kLevelDoneMs = 1000;
constexpr std::int32_t kTimeBonusStepMs = 50;
constexpr std::int32_t kTimeBonusPerSecond = 5;  // points
constexpr std::int32_t kTickWarningSeconds = 10;
constexpr double kBannerSeconds = 2;
constexpr double kFinishLead = 600;     // px: the finish line appears this far ahead
constexpr double kMarkerStartY = 322;   // px
constexpr double kMarkerTrack = 281;    // px from start to finish
constexpr double kMarkerFinishY = 41;   // px
constexpr double kSpawnDistance = 600;  // px of road over which the weights are spread
constexpr int kSpawnDraw = 32768;

int Interval(const world::TWorld& world) {
  return static_cast<int>(world.MDXTimer.Interval());
}

double Power(double base, int n) {
  return n == 0 ? 1.0 : std::pow(base, n);
}

void ShowTimeOver(world::TWorld& world) {
  world::RaceState& race = world.Race;
  ShowRaceMessage(world, "TimeIsOverNB");
  race.TimeOverPending = true;
  race.TimeOverTimer = kMessageMs;
  race.RaceRunning = false;
}

void StepLevelClock(world::TWorld& world) {
  world::RaceState& race = world.Race;
  TMyCarSprite& car = *race.CarSprite;
  if (race.SecondTimer > 0) {
    race.SecondTimer -= Interval(world);
    return;
  }
  if (race.TimeLeft > 0) {
    --race.TimeLeft;
    if (race.TimeLeft <= kTickWarningSeconds) world.Services().PlaySound("Tick", false);
  }
  if (race.TimeLeft == 0) {
    car.LatState = TLatState::kSlowing;
    car.TargetSpeed = 0;
  }
  if (race.GunActive || race.TurboActive) {
    if (car.BonusCount <= 1) {
      world.Services().PlaySound("BonusLost", false);
      EndBonuses(world);
    } else {
      --car.BonusCount;
    }
  }
  race.SecondTimer = kSecondMs;
}

void StepTimeBonus(world::TWorld& world) {
  world::RaceState& race = world.Race;
  if (race.SecondTimer > 0) {
    race.SecondTimer -= Interval(world);
    return;
  }
  world.Services().PlaySound("Tick", false);
  race.SecondTimer = kTimeBonusStepMs;
  if (race.TimeLeft == 0) StartLevel(world, race.Level + 1);
  // Sees the new level's clock: the step that starts it also takes its first second.
  if (race.TimeLeft > 0) {
    --race.TimeLeft;
    race.Score += kTimeBonusPerSecond;
  }
}

void SpawnByWeights(world::TWorld& world) {
  world::RaceState& race = world.Race;
  const double f = race.ScrollSpeed / kSpawnDistance;
  const bool traffic = race.Level % 3 == 0;
  const int first = traffic ? 10 : 1;
  const int last = traffic ? 34 : 22;
  for (int k = first; k <= last; ++k) {
    const double r = world.Random.RandInt(kSpawnDraw) / static_cast<double>(kSpawnDraw);
    if (race.SpawnChance[k] * f > r) SpawnObject(world, static_cast<RoadKind>(k));
  }
}

}  // namespace

std::int32_t LevelLength(std::int32_t level) {
  return 30000 + 12000 * ((level - 1) / 3);
}

std::int32_t LevelTime(std::int32_t level) {
  // The extra second after level 1 is the one the time bonus takes on starting the level.
  return 60 + 30 * ((level - 1) / 3) + (level != 1 ? 1 : 0);
}

double SpawnWeight(int kind, std::int32_t level) {
  const SpawnWeights& w = kWeights[kind];
  const int n = level / 3;
  return level % 3 != 0 ? w.multA * Power(w.baseA, n) : w.multB * Power(w.baseB, n);
}

void NewGame(world::TWorld& world) {
  world::RaceState& race = world.Race;
  world.Screens.GameState = world::TGameState::Race;
  race.Score = 0;
  race.Lives = kStartLives;
  race.CarSprite = new TMyCarSprite(&world.MDXSpriteEngine.Engine(), world, race.CarModel);
  race.CarSprite->Active = true;
  race.Needle->Visible = false;
  race.GunActive = false;
  race.TurboActive = false;
  race.DriftActive = false;
  StartLevel(world, 1);
}

void StartLevel(world::TWorld& world, std::int32_t level) {
  world::RaceState& race = world.Race;
  world.Services().PlaySound("EngineStart", false);
  world.Services().PlaySound("Engine", false);
  race.RacePhase = world::TRacePhase::kDriving;
  race.Level = level;
  race.TimeLeft = LevelTime(level);
  race.ScrollSpeed = 0;
  TMyCarSprite& car = *race.CarSprite;
  car.TargetSpeed = 0;
  car.LatState = TLatState::kFree;
  car.DriftTime = 0;
  car.PlaceInRandomLane();
  car.SetZ(4);
  race.Distance = 0;
  race.SecondTimer = kSecondMs;
  race.RaceRunning = false;
  race.PausePrev = race.Paused = race.EscPrev = race.FinishPrompt = false;
  race.CrashSlot = 0;
  race.ProgressMarker->Y = kMarkerStartY;
  EndBonuses(world);
  FreeRoadObjects(world);
  race.Crashed = false;
  for (int k = 1; k <= world::kSpawnKindCount; ++k) race.SpawnChance[k] = SpawnWeight(k, level);
  race.BannerFrames = 1000.0 / Interval(world) * kBannerSeconds;
  race.TimeOverPending = false;
  race.GameOverPending = false;
}

void SpawnObject(world::TWorld& world, RoadKind kind) {
  world::RaceState& race = world.Race;
  for (int s = 1; s <= world::kRoadSlotCount; ++s) {
    if (race.SlotUsed[s]) continue;
    auto* object = new TWallSprite(&world.MDXSpriteEngine.Engine(), world, kind, s);
    race.RoadSlots[s] = object;
    if (object->Placed) {
      race.SlotUsed[s] = true;
      return;
    }
    delete object;
    race.RoadSlots[s] = nullptr;
  }
}

void FreeRoadObjects(world::TWorld& world) {
  world::RaceState& race = world.Race;
  for (int s = 1; s <= world::kRoadSlotCount; ++s) {
    if (!race.SlotUsed[s]) continue;
    delete race.RoadSlots[s];
    race.RoadSlots[s] = nullptr;
    race.SlotUsed[s] = false;
  }
}

namespace {

// Pause and the finish question hold the race alike: music and engine stop, and
// the gun falls silent (a trigger still held starts it again on the first
// running tick). `keyPrev` and `held` are the key's edge latch and the hold's flag.
void HoldRace(world::TWorld& world, bool& keyPrev, bool& held) {
  world.Services().StopMusic();
  world.Services().StopSound("Engine");
  world.Services().StopSound("Shot");
  if (world.Race.GunActive && world.Race.BonusFire != nullptr)
    world.Race.BonusFire->Visible = false;
  world.Race.RaceRunning = false;
  keyPrev = true;
  held = true;
}

void ReleaseRace(world::TWorld& world, bool& keyPrev, bool& held) {
  world.Services().StartMusic();
  world.Services().PlaySound("Engine", false);
  world.Race.RaceRunning = true;
  keyPrev = false;
  held = false;
}

}  // namespace

void PauseRace(world::TWorld& world) {
  HoldRace(world, world.Race.PausePrev, world.Race.Paused);
}

void ResumeRace(world::TWorld& world) {
  ReleaseRace(world, world.Race.PausePrev, world.Race.Paused);
}

void OpenFinishPrompt(world::TWorld& world) {
  HoldRace(world, world.Race.EscPrev, world.Race.FinishPrompt);
}

void CloseFinishPrompt(world::TWorld& world) {
  ReleaseRace(world, world.Race.EscPrev, world.Race.FinishPrompt);
}

namespace {

// The pause, the finish question and its answer. False when the answer ended
// the race: its sprites are gone, so the tick ends at once.
bool HoldKeys(world::TWorld& world, io::TInputStates held) {
  using io::TInputState;
  world::RaceState& race = world.Race;
  if (held.Has(TInputState::InputButton4) && !race.PausePrev && race.BannerFrames == 0) {
    if (race.RaceRunning) {
      ShowPause(world);
      world.EndFrame();
      PauseRace(world);
    } else if (!race.FinishPrompt) {
      ResumeRace(world);
    }
  }
  if (held.Has(TInputState::InputButton5) && !race.EscPrev && race.BannerFrames == 0) {
    if (race.RaceRunning) {
      ShowFinishPrompt(world);
      world.EndFrame();
      OpenFinishPrompt(world);
    } else if (!race.Paused) {
      CloseFinishPrompt(world);
    }
  }
  race.PausePrev = held.Has(TInputState::InputButton4);
  race.EscPrev = held.Has(TInputState::InputButton5);

  if (race.FinishPrompt) {
    if (held.Has(TInputState::InputButton6)) {
      EndRace(world);
      return false;
    }
    if (held.Has(TInputState::InputButton7)) CloseFinishPrompt(world);
  }
  return true;
}

// What holds the race world still: the level banner, the time-over and
// game-over messages and the level's completion. False when the race ended.
bool HeldPhases(world::TWorld& world) {
  world::RaceState& race = world.Race;
  if (!race.Paused && !race.FinishPrompt && race.RacePhase == world::TRacePhase::kDriving) {
    if (race.BannerFrames > 0) {
      race.BannerFrames -= 1;
      ShowLevelBanner(world, race.Level);
      world.EndFrame();
    } else {
      // Every tick of the driving phase re-enables the car, also right after a crash.
      race.BannerFrames = 0;
      race.RaceRunning = true;
      race.CarSprite->Active = true;
    }
  }

  if (race.TimeOverPending) {
    if (race.TimeOverTimer > 0) {
      race.TimeOverTimer -= Interval(world);
      race.RaceRunning = false;
      world.EndFrame();
    } else {
      race.TimeOverPending = false;
      if (race.Lives >= 1) {
        FreeRaceMessage(world);
        StartLevel(world, race.Level);
      } else if (!race.GameOverPending && race.Lives != 0) {
        FreeRaceMessage(world);
        EndRace(world);
        return false;
      }
      // Otherwise a traffic crash took the last life while this message
      // showed: the game ends through the game-over message, which keeps its
      // whole 2 s, already running or started below in this very tick.
    }
  }

  if (race.Lives == 0 && !race.GameOverPending) {
    GameOverCheck(world);
    race.CrashBlast->Visible = false;
    // The wreck may have been swept already and its slot reused; hide only what is there.
    if (race.CrashSlot >= 1 && race.CrashSlot <= world::kRoadSlotCount &&
        race.SlotUsed[race.CrashSlot])
      race.RoadSlots[race.CrashSlot]->Visible = false;
  }

  if (race.GameOverPending) {
    if (race.GameOverTimer > 0) {
      race.GameOverTimer -= Interval(world);
      race.RaceRunning = false;
      world.EndFrame();
    } else {
      FreeRaceMessage(world);
      EndRace(world);
      return false;
    }
  }

  if (race.RacePhase == world::TRacePhase::kLevelDone) {
    if (race.LevelDoneTimer > 0) {
      race.LevelDoneTimer -= Interval(world);
      race.RaceRunning = false;
      ShowLevelCompleted(world);
      world.EndFrame();
    } else {
      race.RacePhase = world::TRacePhase::kTimeBonus;
      race.RaceRunning = true;
    }
  }
  return true;
}

// The level's course: the clock, the distance, the finish line and the level's end.
// False when the tick ends here (time over, game over, the car rolled out).
bool StepCourse(world::TWorld& world) {
  world::RaceState& race = world.Race;
  TMyCarSprite& car = *race.CarSprite;
  if (race.ScrollSpeed == 0 && race.TimeLeft == 0 && world::BeforeFinishPassed(race.RacePhase) &&
      !race.TimeOverPending) {
    --race.Lives;
    if (GameOverCheck(world)) return false;
    ShowTimeOver(world);
    return false;
  }

  if (world::BeforeFinishPassed(race.RacePhase)) StepLevelClock(world);
  if (race.RacePhase == world::TRacePhase::kTimeBonus) StepTimeBonus(world);
  if (race.Crashed) EndBonuses(world);

  race.Distance += race.ScrollSpeed;
  const double length = LevelLength(race.Level);
  if (race.ProgressMarker->Y > kMarkerFinishY)
    race.ProgressMarker->Y = kMarkerStartY - race.Distance * kMarkerTrack / length;
  if (race.Distance + kFinishLead >= length && race.RacePhase == world::TRacePhase::kDriving) {
    race.RacePhase = world::TRacePhase::kFinishOnRoad;
    SpawnObject(world, RoadKind::kFinishLine);
  }
  if (race.Distance >= length && race.RacePhase == world::TRacePhase::kFinishOnRoad) {
    car.LatState = TLatState::kSlowing;
    car.TargetSpeed = 0;
    race.RacePhase = world::TRacePhase::kFinishPassed;
  }
  if (race.ScrollSpeed == 0 && race.RacePhase == world::TRacePhase::kFinishPassed) {
    world.Services().PlaySound("LevelFinish", false);
    race.RacePhase = world::TRacePhase::kLevelDone;
    race.LevelDoneTimer = kLevelDoneMs;
    car.Active = false;
    race.RaceRunning = false;
    return false;
  }
  return true;
}

}  // namespace

// Once EndRace has run, the race's sprites are gone: every path that calls it
// ends the tick at once.
void RaceTick(world::TWorld& world, const world::TickInput& input) {
  using io::TInputState;
  world::RaceState& race = world.Race;
  const io::TInputStates held = input.states;
  // The car steers by the same states when the sprites move.
  race.Held = held;

  world.BeginFrame(0, race.TimeOverPending || race.GameOverPending);
  DrawHud(world);
  if (!HoldKeys(world, held)) return;
  if (!HeldPhases(world)) return;
  // A held race presents nothing: the last frame stays on the screen.
  if (!race.RaceRunning) return;

  world.BeginFrame(input.lagCount, true);
  DrawHud(world);
  if (!StepCourse(world)) return;

  SweepRoadObjects(world);
  TrackCrashBlast(world);
  if (race.ScrollSpeed > 0 && race.RacePhase == world::TRacePhase::kDriving) SpawnByWeights(world);

  const bool up = held.Has(TInputState::InputUp);
  if (!race.UpPrev && up && race.TurboActive) world.Services().PlaySound("EngineAccel", false);
  race.UpPrev = up;

  Fire(world, held.Has(TInputState::InputButton8) || input.ctrl);
  world.EndFrame();
}

const world::StateEntry kRaceState = {
    .open = &OpenRace,
    .tick = &RaceTick,
};

}  // namespace brakkon::race
