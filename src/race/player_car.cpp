// The player's car and its gun and turbo.
#include "race/player_car.h"

#include <algorithm>
#include <cmath>

#include "race/race_end.h"
#include "race/road_objects.h"
#include "world/caption_sprite.h"
#include "world/world.h"

namespace brakkon::race {
namespace {

constexpr double kBrakeDecel = 0.2;        // px per tick, per tick
constexpr double kVergeCoastDecel = 0.05;  // off the road without the brake
constexpr double kSteerDivisor = 1.8;
constexpr double kSteerMax = 12;      // px per tick
constexpr double kStandstill = 0.1;   // px per tick: slower counts as stopped
constexpr double kBottomMargin = 35;  // px between the car and the screen's bottom
constexpr int kBonusSeconds = 10;
constexpr double kGunFlashRate = 35;  // patterns per second
constexpr double kTurboFlameRate = 15;
// Only objects at most this many px above the car's Y can be aimed at; anything further up the
// screen is ignored by Fire.
constexpr double kMaxAimDistance = 10000;  // px

// The timer's interval is in ms, so a 20 ms tick gives 0.02 s; it both counts DriftTime down and
// turns patterns-per-second rates into patterns per tick.
double IntervalSeconds(const world::TWorld& world) {
  return world.MDXTimer.Interval() / 1000.0;
}

}  // namespace

// Lane i spans kLaneBounds[i-1]..kLaneBounds[i], so lane must be 1..4 to stay inside the table;
// e.g. lane 2, width 60: 283 + (392 - 283 - 60) / 2 = 307.5.
double LaneCentreX(int lane, double width) {
  return kLaneBounds[lane - 1] + (kLaneBounds[lane] - kLaneBounds[lane - 1] - width) / 2;
}

// The model is clamped to 1..4 before indexing, so 0 gives "Car1" and 7 gives "Car4".
const char* CarImageName(int model) {
  static constexpr const char* kNames[] = {"Car1", "Car2", "Car3", "Car4"};
  return kNames[std::clamp(model, 1, 4) - 1];
}

const char* TurboImageName(int model) {
  static constexpr const char* kNames[] = {"TurboRed", "TurboBlue", "TurboYellow", "TurboRed"};
  return kNames[std::clamp(model, 1, 4) - 1];
}

// Saved values start equal to the live ones; KeepToVerge reads that equality as "not halved by the
// verge".
TMyCarSprite::TMyCarSprite(engine::TSprite* parent, world::TWorld& world, int model)
    : engine::TImageSprite(parent), world_(world) {
  Image = &world.MDXImageList3.Items().ItemByName(CarImageName(model));
  Width = Image->Width();
  Height = Image->Height();
  AnimPosition = 0;
  AnimFirst = 0;
  AnimFrames = Image->PatternCount();
  AnimLoop = false;
  AnimRate = 0;
  MaxSpeed = kNormalTopSpeed;
  Accel = kNormalAccel;
  BrakeDecel = kBrakeDecel;
  SteerDivisor = kSteerDivisor;
  SteerMax = kSteerMax;
  SavedMaxSpeed = MaxSpeed;
  SavedAccel = Accel;
  PlaceInRandomLane();
  // The car's bottom edge ends kBottomMargin px above y 600; e.g. Height 100 gives Y 465.
  Y = 600 - Height - kBottomMargin;
  SetZ(3);
}

void TMyCarSprite::PlaceInRandomLane() {
  Lane = 2 + world_.Random.RandInt(3);
  X = LaneCentreX(Lane, Width);
}

// Speed is only compared before the step, so it can overshoot MaxSpeed by up to one Accel; an
// inactive (crashed) car ignores the pedal.
void TMyCarSprite::Accelerate() {
  double& speed = world_.Race.ScrollSpeed;
  if (Active && speed < MaxSpeed) speed += Accel;
}

// Coasting on the verge without the brake removes 0.05 per tick; braking, or any slow-down on the
// road, uses BrakeDecel.
void TMyCarSprite::SlowDown(bool braking, bool offRoad) {
  const double step = offRoad && !braking ? kVergeCoastDecel : BrakeDecel;
  if (!Active) return;
  double& speed = world_.Race.ScrollSpeed;
  // Kept by design: a speed just above the threshold may dip below 0 for a tick.
  if (speed < kStandstill) {
    speed = 0;
  } else {
    speed -= step;
  }
}

// The sideways step grows with speed and is capped at SteerMax: speed 10 moves 5.56 px, speed 0
// does not move at all.
void TMyCarSprite::SteerLeft() {
  if (Active) X -= std::min(world_.Race.ScrollSpeed / SteerDivisor, SteerMax);
}

void TMyCarSprite::SteerRight() {
  if (Active) X += std::min(world_.Race.ScrollSpeed / SteerDivisor, SteerMax);
}

// The car counts as off the road while the left third of its width is left of the verge bound;
// with width 60 that is any X below 263.
bool TMyCarSprite::IsOffRoad() const {
  return X + Width / 3.0 < kLaneBounds[1];
}

void TMyCarSprite::MoveSelf(int moveAmount) {
  engine::TImageSprite::MoveSelf(moveAmount);
  world::RaceState& race = world_.Race;
  // The held inputs are read once, so every stage of this tick sees the same keys.
  const io::TInputStates in = race.Held;
  DriveByPlayer(in);
  KeepToVerge();
  Skid();
  SlowToTarget(in.Has(io::TInputState::InputDown));

  // Braking near standstill may leave the speed a step below 0; the next brake
  // clears it, but with the brake released nothing would, and the car would
  // roll backwards for ever.
  if (race.ScrollSpeed < 0 && !in.Has(io::TInputState::InputDown)) race.ScrollSpeed = 0;

  // Drift only runs down in kFree and is snapped to exactly 0, because DriveByPlayer and the bonus
  // panel test DriftTime == 0.
  if (LatState == TLatState::kFree && DriftTime > 0) {
    DriftTime -= IntervalSeconds(world_);
    if (DriftTime <= 0) DriftTime = 0;
  }

  // The clamps come after all steering and skids, so the car always ends a tick between kCarMinX
  // and the road's right edge.
  if (X < kCarMinX) X = kCarMinX;
  if (X > kRoadRightEdge - Width) X = kRoadRightEdge - Width;

  // Bonus sprites are repositioned every tick so the gun or turbo follows the car.
  if (race.TurboActive || race.GunActive) PlaceBonusSprites(world_);
}

void TMyCarSprite::DriveByPlayer(io::TInputStates in) {
  using io::TInputState;
  const world::RaceState& race = world_.Race;
  const bool running = race.RaceRunning;
  // Steering works while free or slowing; when both keys are held, left wins.
  if (LatState == TLatState::kFree || LatState == TLatState::kSlowing) {
    if (in.Has(TInputState::InputLeft) && running) {
      SteerLeft();
    } else if (in.Has(TInputState::InputRight) && running) {
      SteerRight();
    }
  }

  if (LatState == TLatState::kFree) {
    // With turbo MaxSpeed of 21.43, a speed of 19 first turns the flame off (at or below MaxSpeed)
    // and then back on (above the normal 17.86), so the flame shows above normal top speed even
    // without the pedal.
    if (race.ScrollSpeed <= MaxSpeed) SetTurboFlame(world_, false);
    if (race.ScrollSpeed > kNormalTopSpeed) SetTurboFlame(world_, true);
    // Pedals stay dead while DriftTime runs, for example during the 2 s CrashCar sets.
    if (DriftTime == 0) {
      if (in.Has(TInputState::InputUp) && running) {
        Accelerate();
        SetTurboFlame(world_, true);
      }
      if (in.Has(TInputState::InputDown) && running) SlowDown(true, IsOffRoad());
    }
  }
}

void TMyCarSprite::KeepToVerge() {
  const world::RaceState& race = world_.Race;
  if (race.RacePhase == world::TRacePhase::kDriving && IsOffRoad() && !race.DriftActive) {
    // The equality test makes the halving happen once on entering the verge instead of every tick;
    // normal values become 8.93 px per tick and 0.05 per tick.
    if (MaxSpeed == SavedMaxSpeed && Accel == SavedAccel) {
      SavedMaxSpeed = MaxSpeed;
      SavedAccel = Accel;
      MaxSpeed = SavedMaxSpeed / 2;
      Accel = SavedAccel / 2;
    }
    // Speed above the halved limit is not cut at once; kSlowing brings it down, at 0.05 per tick
    // without the brake, about 179 ticks from 17.86.
    if (race.ScrollSpeed > MaxSpeed) {
      LatState = TLatState::kSlowing;
      TargetSpeed = MaxSpeed;
    }
  } else if (MaxSpeed != SavedMaxSpeed && Accel != SavedAccel) {
    MaxSpeed = SavedMaxSpeed;
    Accel = SavedAccel;
    // Leaving the verge ends a verge slow-down only in the driving phase; in other phases the
    // slow-down continues.
    if (LatState == TLatState::kSlowing && race.RacePhase == world::TRacePhase::kDriving) {
      LatState = TLatState::kFree;
      TargetSpeed = MaxSpeed;
    }
  }
}

void TMyCarSprite::Skid() {
  const double speed = world_.Race.ScrollSpeed;
  if (LatState == TLatState::kSkidRight || LatState == TLatState::kSkidLeft) {
    const bool right = LatState == TLatState::kSkidRight;
    if (speed == 0) LatState = TLatState::kFree;
    // SkidLeft shrinks by the uncapped speed / SteerDivisor while the car moves sideways by the
    // capped step; e.g. 30 px at speed 10 runs out after 6 ticks.
    SkidLeft -= speed / SteerDivisor;
    if (right) {
      SteerRight();
    } else {
      SteerLeft();
    }
    // A skid also ends once speed has fallen to TargetSpeed.
    if (world_.Race.ScrollSpeed > TargetSpeed) {
      SlowDown(false, IsOffRoad());
    } else {
      LatState = TLatState::kFree;
    }
  }
  // Runs in any state so an overshot skid never leaves a negative distance behind.
  if (SkidLeft < 0) {
    LatState = TLatState::kFree;
    SkidLeft = 0;
  }
}

void TMyCarSprite::SlowToTarget(bool braking) {
  if (LatState != TLatState::kSlowing) return;
  double& speed = world_.Race.ScrollSpeed;
  // The turbo flame stays off for the whole slow-down.
  SetTurboFlame(world_, false);
  if (speed > TargetSpeed) SlowDown(braking, IsOffRoad());
  // Speed is tested again after the step so the state frees in the same tick the target is
  // reached; the clamp covers a step that dipped below 0.
  if (speed <= TargetSpeed) LatState = TLatState::kFree;
  if (speed < 0) speed = 0;
}

void ActivateBonus(world::TWorld& world) {
  world::RaceState& race = world.Race;
  TMyCarSprite& car = *race.CarSprite;
  // A new bonus starts a 10 s count and ends any drift so the pedals work at once.
  car.BonusCount = kBonusSeconds;
  if (car.DriftTime > 0) car.DriftTime = 0;
  engine::TSprite* root = &world.MDXSpriteEngine.Engine();
  auto makeFire = [&](const char* image, double rate) {
    auto* fire = new world::TCaptionSprite(root, world, world.MDXImageList3, image);
    fire->Visible = false;
    fire->AnimPosition = 0;
    // Seconds per tick times patterns per second gives patterns per tick: a 20 ms tick and the
    // gun's 35 give 0.7.
    fire->AnimRate = IntervalSeconds(world) * rate;
    fire->AnimLoop = true;
    fire->AnimFrames = fire->Image->PatternCount();
    return fire;
  };
  if (race.GunActive) {
    race.BonusBody = new world::TCaptionSprite(root, world, world.MDXImageList3, "Gun");
    race.BonusFire = makeFire("GunFire", kGunFlashRate);
    PlaceBonusSprites(world);
  }
  if (race.TurboActive) {
    race.BonusBody =
        new world::TCaptionSprite(root, world, world.MDXImageList3, TurboImageName(race.CarModel));
    race.BonusFire = makeFire("TurboFire", kTurboFlameRate);
    car.MaxSpeed = kTurboTopSpeed;
    car.Accel = kTurboAccel;
    PlaceBonusSprites(world);
  }
}

void PlaceBonusSprites(world::TWorld& world) {
  world::RaceState& race = world.Race;
  // Nothing is placed until both body and fire exist.
  if (race.BonusBody == nullptr || race.BonusFire == nullptr) return;
  const TMyCarSprite& c = *race.CarSprite;
  world::TCaptionSprite& g = *race.BonusBody;
  world::TCaptionSprite& f = *race.BonusFire;
  // The body is centred on the car: car X 300, width 60, body width 20 gives 320.
  g.X = c.X + (c.Width - g.Width) / 2.0;
  if (race.TurboActive) {
    f.X = g.X + 2;
    // The turbo body hangs a tenth of its height below the car's bottom and its flame starts just
    // under it; the gun sits 30% down the car with its flash directly above it.
    g.Y = c.Y + c.Height - 0.9 * g.Height;
    f.Y = c.Y + c.Height + 0.1 * g.Height;
  }
  if (race.GunActive) {
    f.X = g.X - 5;
    g.Y = c.Y + 0.3 * c.Height;
    f.Y = g.Y - f.Height;
  }
  // One Z above the car keeps both drawn over it.
  g.SetZ(c.Z() + 1);
  f.SetZ(c.Z() + 1);
}

void SetTurboFlame(world::TWorld& world, bool on) {
  // Without an active turbo this does nothing, so calls during a gun bonus leave the gun flash
  // alone.
  if (world.Race.TurboActive && world.Race.BonusFire != nullptr) world.Race.BonusFire->Visible = on;
}

// OpenRace calls this after RaceTeardown has nulled CarSprite, hence the null checks on the car.
void EndBonuses(world::TWorld& world) {
  world::RaceState& race = world.Race;
  TMyCarSprite* car = race.CarSprite;
  if (race.TurboActive && car != nullptr) {
    car->MaxSpeed = kNormalTopSpeed;
    car->Accel = kNormalAccel;
    // The saved pair is reset too, so KeepToVerge sees the normal values as unhalved; excess speed
    // is then shed through kSlowing rather than at once.
    car->SavedMaxSpeed = car->MaxSpeed;
    car->SavedAccel = car->Accel;
    if (race.ScrollSpeed > car->MaxSpeed) {
      car->LatState = TLatState::kSlowing;
      car->TargetSpeed = car->MaxSpeed;
    }
  }
  if (race.TurboActive || race.GunActive) {
    delete race.BonusBody;
    delete race.BonusFire;
    race.BonusBody = nullptr;
    race.BonusFire = nullptr;
  }
  if (race.DriftActive && car != nullptr) car->DriftTime = 0;
  race.DriftActive = false;
  race.GunActive = false;
  race.TurboActive = false;
}

void Fire(world::TWorld& world, bool pressed) {
  world::RaceState& race = world.Race;
  TExplosion& spark = *race.HitSpark;
  if (!race.GunActive || race.BonusFire == nullptr) {
    spark.Visible = false;
    world.Services().StopSound("Shot");
    return;
  }
  // The shot sound starts only on the tick the trigger goes down, while the flash is still hidden.
  if (!race.BonusFire->Visible && pressed) world.Services().PlaySound("Shot", false);
  race.BonusFire->Visible = pressed;
  if (!pressed) {
    spark.Visible = false;
    world.Services().StopSound("Shot");
    return;
  }
  const TMyCarSprite& c = *race.CarSprite;
  const double gx = c.X + c.Width / 2.0;
  TWallSprite* target = nullptr;
  double best = 0;
  for (int s = 1; s <= world::kRoadSlotCount; ++s) {
    if (!race.SlotUsed[s]) continue;
    TWallSprite* o = race.RoadSlots[s];
    if (o->NotShootable || o->Destroyed) continue;
    // d is how far the object's top is above the car's top; objects below the car or beyond
    // kMaxAimDistance are skipped, as are those whose span misses the car's centre line.
    const double d = c.Y - o->Y;
    if (d < 0 || d > kMaxAimDistance) continue;
    if (gx < o->X || gx > o->X + o->Width) continue;
    // On equal distance the higher slot wins.
    if (target == nullptr || d <= best) {
      target = o;
      best = d;
    }
  }
  if (target == nullptr) {
    spark.Visible = false;
    return;
  }
  spark.X = gx;
  spark.Y = target->Y;
  // Each tick the trigger stays held on a target adds one hit, so three held ticks shoot it;
  // traffic scores 20, the two wall kinds 10.
  ++target->Hits;
  if (target->Hits == 3) {
    ShootObject(world, *target);
    if (IsTrafficKind(target->Kind)) race.Score += 20;
    if (target->Kind == RoadKind::kWall05 || target->Kind == RoadKind::kWall10) race.Score += 10;
  }
  spark.Visible = true;
}

}  // namespace brakkon::race
