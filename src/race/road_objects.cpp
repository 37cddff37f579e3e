// Road objects: placement, movement, what a touch of the car does, the gun's
// destruction and the sweep of spent objects.
#include "race/road_objects.h"

#include <array>
#include <cmath>

#include "race/player_car.h"
#include "race/race_end.h"
#include "world/race_state.h"
#include "world/world.h"

namespace brakkon::race {
namespace {

// Pairs a kind with the name of its picture in the race picture list; ImageOf reaches an entry by
// position, never by searching for the kind.
struct KindImage {
  RoadKind kind;
  const char* image;
};

// Each kind's picture in the race pictures, in the kinds' order.
constexpr std::array<KindImage, 35> kKindImages = {{
    {RoadKind::kWall05, "Wall05"},
    {RoadKind::kWall10, "Wall10"},
    {RoadKind::kSpike, "Spike10"},
    {RoadKind::kWater10, "Water10"},
    {RoadKind::kWater05, "Water05"},
    {RoadKind::kStone05, "Stone05"},
    {RoadKind::kStoneSmall05, "StoneSmall05"},
    {RoadKind::kCrack, "Crack"},
    {RoadKind::kRabbit, "Rabbit"},
    {RoadKind::kBonus10, "Bonus10"},
    {RoadKind::kBonus20, "Bonus20"},
    {RoadKind::kBonus50, "Bonus50"},
    {RoadKind::kBonus100, "Bonus100"},
    {RoadKind::kBonusGun, "BonusGun"},
    {RoadKind::kBonusTurbo, "BonusTurbo"},
    {RoadKind::kBonusLife, "BonusLive"},
    {RoadKind::kSignLeftBlue, "SignLeftBlue"},
    {RoadKind::kSignLeftRed, "SignLeftRed"},
    {RoadKind::kSignRightBlue, "SignRightBlue"},
    {RoadKind::kSignRightRed, "SignRightRed"},
    {RoadKind::kWallLeft, "WallLeft"},
    {RoadKind::kWallRight, "WallRight"},
    {RoadKind::kCar5, "Car5"},
    {RoadKind::kCar6, "Car6"},
    {RoadKind::kCar7, "Car7"},
    {RoadKind::kCar8, "Car8"},
    {RoadKind::kCar9, "Car9"},
    {RoadKind::kCar10, "Car10"},
    {RoadKind::kCar5Inv, "Car5_Inv"},
    {RoadKind::kCar6Inv, "Car6_Inv"},
    {RoadKind::kCar7Inv, "Car7_Inv"},
    {RoadKind::kCar8Inv, "Car8_Inv"},
    {RoadKind::kCar9Inv, "Car9_Inv"},
    {RoadKind::kCar10Inv, "Car10_Inv"},
    {RoadKind::kFinishLine, "FinishLine"},
}};

constexpr int Number(RoadKind kind) {
  return static_cast<int>(kind);
}

// Runs at compile time: entry i must hold the kind numbered i + 1, so reordering the enum or the
// table breaks the build instead of showing the wrong picture.
constexpr bool ImagesInKindOrder() {
  for (std::size_t i = 0; i < kKindImages.size(); ++i) {
    if (Number(kKindImages[i].kind) != static_cast<int>(i) + 1) return false;
  }
  return true;
}
static_assert(ImagesInKindOrder(), "kKindImages is looked up by kind");

// Indexes by kind number minus one; kCrack, number 8, reads entry 7. Only the 35 enum values lie
// inside the table.
const char* ImageOf(RoadKind kind) {
  return kKindImages[static_cast<std::size_t>(Number(kind) - 1)].image;
}

// `kind` lies in first..last in the kinds' order.
constexpr bool Between(RoadKind kind, RoadKind first, RoadKind last) {
  return Number(first) <= Number(kind) && Number(kind) <= Number(last);
}

// Kinds 17..22: the four signs and the two side walls.
bool IsRoadSideKind(RoadKind kind) {
  return Between(kind, RoadKind::kSignLeftBlue, RoadKind::kWallRight);
}

// Spike through rabbit (3..9), the roadside kinds and the finish line; walls, point bonuses, gun,
// turbo, life and traffic get NotShootable false.
bool IsNotShootable(RoadKind kind) {
  return Between(kind, RoadKind::kSpike, RoadKind::kRabbit) || IsRoadSideKind(kind) ||
         kind == RoadKind::kFinishLine;
}

// The other roadside kinds go to the right of the road in the constructor.
bool IsLeftSideKind(RoadKind kind) {
  return kind == RoadKind::kSignLeftBlue || kind == RoadKind::kSignLeftRed ||
         kind == RoadKind::kWallLeft;
}

constexpr double kLeftSideX = 140;   // px: signs and walls left of the road
constexpr double kRightSideX = 630;  // px: right of the road
constexpr double kAnimRate = 5;      // patterns per second
constexpr double kCrashAnimRate = 20;
constexpr double kShotAnimRate = 10;
constexpr double kWallCrashSpeed = 150.0 / 14;    // px per tick: faster costs a life
constexpr double kTrafficCrashSpeed = 50.0 / 14;  // closing speed that costs a life
constexpr double kTrafficBump = 100.0 / 14;       // speed lost on a traffic crash
constexpr double kWaterSpeedLoss = 100.0 / 14;
constexpr double kSpikeSpeed = 50.0 / 14;
constexpr double kSpikeDriftTime = 10;  // s
constexpr double kWallStopTime = 2;     // s
// With a 100 px object, a car whose left edge lies more than 90 px right of the object's left
// edge, or whose right edge lies more than 90 px left of its right edge, is ignored.
constexpr double kTouchMargin = 0.9;    // of the object's width

// The interval is in milliseconds, so this is seconds per tick and the rates below become patterns
// per tick: a 20 ms interval with kAnimRate 5 gives AnimRate 0.1.
double IntervalSeconds(const world::TWorld& world) {
  return world.MDXTimer.Interval() / 1000.0;
}

// Swaps the object's picture for an explosion that plays once at `rate` patterns per second.
void BecomeExplosion(world::TWorld& world, TWallSprite& o, const char* image, double rate) {
  // Width, height and pattern count are taken again from the new picture, so the sweep's
  // last-pattern test counts the explosion's patterns.
  o.Image = &world.MDXImageList3.Items().ItemByName(image);
  o.Width = o.Image->Width();
  o.Height = o.Image->Height();
  o.AnimFrames = o.Image->PatternCount();
  // SweepRoadObjects frees the object once AnimPosition equals the last pattern, so the explosion
  // is shown once instead of repeating.
  o.AnimLoop = false;
  o.AnimRate = IntervalSeconds(world) * rate;
  o.AnimPosition = 0;
}

}  // namespace

// Kinds 23..34, both directions of traffic; the finish line, number 35, is not traffic.
bool IsTrafficKind(RoadKind kind) {
  return Between(kind, RoadKind::kCar5, RoadKind::kCar10Inv);
}

TWallSprite::TWallSprite(engine::TSprite* parent, world::TWorld& world, RoadKind kind, int slot)
    : engine::TImageSprite(parent), world_(world) {
  Remove = false;
  Slot = slot;
  Kind = kind;
  Placed = false;
  Hits = 0;
  Destroyed = false;
  NotShootable = IsNotShootable(kind);
  Lane = 2 + world.Random.RandInt(3);
  Moving = IsTrafficKind(kind);
  // These cars end in lane 3 or 4 and get a negative OwnSpeed, which MoveSelf adds to the downward
  // motion: a draw of 50 gives -70 / 14 = -5 px per tick.
  if (Between(kind, RoadKind::kCar5, RoadKind::kCar10)) {
    if (Lane != 3) Lane = 4;
    OwnSpeed = -(world.Random.RandInt(180) + 20) / 14.0;
  } else if (Between(kind, RoadKind::kCar5Inv, RoadKind::kCar10Inv)) {
    // These cars end in lane 3 or 2 and get a positive OwnSpeed, passing down faster than the
    // road: a draw of 8 gives 28 / 14 = 2 px per tick.
    if (Lane != 3) Lane = 2;
    OwnSpeed = (world.Random.RandInt(40) + 20) / 14.0;
  }
  Image = &world.MDXImageList3.Items().ItemByName(ImageOf(kind));
  Width = Image->Width();
  Height = Image->Height();
  // Starts just above the top of the screen, its bottom edge at Y = 0.
  Y = -Height;
  // Traffic lies between still objects (2) and the player's car, which StartLevel puts at 4.
  SetZ(Moving ? 3 : 2);
  // Kinds 1..16 and traffic are centred in their lane; roadside kinds stand at a fixed x; only
  // kFinishLine reaches the last branch.
  if (Between(kind, RoadKind::kWall05, RoadKind::kBonusLife) || IsTrafficKind(kind)) {
    X = LaneCentreX(Lane, Width);
  } else if (IsLeftSideKind(kind)) {
    X = kLeftSideX;
  } else if (IsRoadSideKind(kind)) {
    X = kRightSideX;
  } else {
    X = kLaneBounds[1];
    // 600 px above the car's top, so it reaches the car when the level's length is driven.
    Y = 600 - world.Race.CarSprite->Height - 35 - 600;
    // The finish line skips PlacementBlocked and is never Moving, so it takes the first free slot
    // however crowded the road is; its Y works out to minus the car's height minus 35, e.g. -115
    // for an 80 px car.
    Placed = true;
  }
  // A gapX of 0 blocks only an object at exactly the same x; any object whose Y lies within 10 px
  // blocks.
  if (!Placed) Placed = !PlacementBlocked(world, X, Y, Width, Height, 0, 10);
  // A new moving car is never placed in a lane that already holds one.
  if (Moving && LaneHasTraffic(world, Lane)) Placed = false;
  AnimFrames = Image->PatternCount();
  AnimLoop = true;
  AnimRate = IntervalSeconds(world) * kAnimRate;
}

// Clears the flag on every delete: the unplaced objects SpawnObject discards, FreeRoadObjects and
// the sweep, which relies on this and never clears SlotUsed itself. The range check keeps slot
// numbers outside 1..kRoadSlotCount from indexing the array.
TWallSprite::~TWallSprite() {
  if (Slot >= 1 && Slot <= world::kRoadSlotCount) world_.Race.SlotUsed[Slot] = false;
}

// Collisions are judged before this tick's movement; the object then moves down by the scroll and,
// for traffic, by its own speed.
void TWallSprite::MoveSelf(int moveAmount) {
  engine::TImageSprite::MoveSelf(moveAmount);
  CheckCollisions();
  Y += world_.Race.ScrollSpeed;
  if (Moving) Y += OwnSpeed;
}

namespace {

// The object blows up under the car: the crash's explosion plays in its place.
void Crash(world::TWorld& world, TWallSprite& o, const char* explosionImage) {
  BecomeExplosion(world, o, explosionImage, kCrashAnimRate);
  world.Services().PlaySound("CarExplosion", false);
  world.Race.CrashSlot = o.Slot;
}

// At a ScrollSpeed of 11, above 150 / 14 (about 10.7), the crash costs a life; at 10 the car stops
// dead with DriftTime 2 s and drifting off.
void HitWall(world::TWorld& world, TWallSprite& o, TMyCarSprite& c) {
  world::RaceState& race = world.Race;
  Crash(world, o, o.Kind == RoadKind::kWall05 ? "ExplosionSmall" : "ExplosionBig");
  if (race.ScrollSpeed > kWallCrashSpeed) {
    CrashCar(world);
  } else {
    c.DriftTime = kWallStopTime;
    race.DriftActive = false;
    race.ScrollSpeed = 0;
  }
}

// The car slows toward 50 / 14 (about 3.6) px per tick and drifts for 10 s.
void HitSpike(world::TWorld& world, TMyCarSprite& c) {
  world.Services().PlaySound("Spike", false);
  c.TargetSpeed = kSpikeSpeed;
  c.DriftTime = kSpikeDriftTime;
  c.LatState = TLatState::kSlowing;
  world.Race.DriftActive = true;
}

// Water skids the car a lane's width aside: left from the right lane, else either way.
void HitWater(world::TWorld& world, const TWallSprite& o, TMyCarSprite& c) {
  world.Services().PlaySound("Water", false);
  const int r = world.Random.RandInt(2);
  const double speed = world.Race.ScrollSpeed;
  c.TargetSpeed = speed > kWaterSpeedLoss ? speed - kWaterSpeedLoss : speed;
  const int lane = o.Lane;
  // Lane 4 always skids left. For lanes 2 and 3 the draw picks a side, and the skid distance is
  // the width of the neighbouring pair of lane bounds, e.g. lane 3 skidding left moves
  // kLaneBounds[2] - kLaneBounds[1].
  if (lane == 4) {
    c.LatState = TLatState::kSkidLeft;
    c.SkidLeft = kLaneBounds[3] - kLaneBounds[2];
  } else if (r == 0) {
    c.LatState = TLatState::kSkidLeft;
    c.SkidLeft = kLaneBounds[lane - 1] - kLaneBounds[lane - 2];
  } else {
    c.LatState = TLatState::kSkidRight;
    c.SkidLeft = kLaneBounds[lane] - kLaneBounds[lane - 1];
  }
}

// Stones and cracks slow the car; the big stone sounds.
void HitStone(world::TWorld& world, const TWallSprite& o, TMyCarSprite& c) {
  // Indexed by kind minus kStone05: 100/14 for the big stone, 40/14 for the small one, 20/14 for
  // the crack; this needs the three kinds to stay consecutive in the enum.
  static constexpr double kReduction[] = {100.0 / 14, 40.0 / 14, 20.0 / 14};
  const double reduction = kReduction[Number(o.Kind) - Number(RoadKind::kStone05)];
  if (o.Kind == RoadKind::kStone05) world.Services().PlaySound("Stone", false);
  const double speed = world.Race.ScrollSpeed;
  // A slower car keeps its previous target.
  if (speed > reduction) c.TargetSpeed = speed - reduction;
  c.LatState = TLatState::kSlowing;
}

// A second gun only refills BonusCount to 10, which the level clock lowers by one a second; an
// active turbo is ended first, so the two bonuses never run together.
void TakeGun(world::TWorld& world, TMyCarSprite& c) {
  world::RaceState& race = world.Race;
  world.Services().PlaySound("BonusGet", false);
  if (race.GunActive) {
    c.BonusCount = 10;
    return;
  }
  if (race.TurboActive) EndBonuses(world);
  race.GunActive = true;
  ActivateBonus(world);
}

void TakeTurbo(world::TWorld& world, TMyCarSprite& c) {
  world::RaceState& race = world.Race;
  world.Services().PlaySound("BonusGet", false);
  if (race.TurboActive) {
    c.BonusCount = 10;
    return;
  }
  if (race.GunActive) EndBonuses(world);
  race.TurboActive = true;
  c.MaxSpeed = kTurboTopSpeed;
  c.Accel = kTurboAccel;
  c.SavedMaxSpeed = c.MaxSpeed;
  c.SavedAccel = c.Accel;
  ActivateBonus(world);
}

// Closing speed is |OwnSpeed + ScrollSpeed|: scroll 5 with OwnSpeed -2 gives 3, under 50 / 14, so
// no life is lost. The car still loses 100 / 14 when faster than that, and the wreck then moves
// with the road.
void HitTraffic(world::TWorld& world, TWallSprite& o) {
  double& speed = world.Race.ScrollSpeed;
  Crash(world, o, "ExplosionBig");
  if (std::fabs(o.OwnSpeed + speed) > kTrafficCrashSpeed) CrashCar(world);
  if (speed > kTrafficBump) speed -= kTrafficBump;
  o.OwnSpeed = 0;
}

}  // namespace

// Ignores everything but the player's car and all touches once the finish is passed. Clearing
// CollisionEnabled makes each object act on the car at most once and marks it for the sweep's
// crashed-out test.
void TWallSprite::HandleCollision(engine::TSprite* other, bool& /*done*/) {
  world::RaceState& race = world_.Race;
  if (other == nullptr || other != race.CarSprite) return;
  if (!world::BeforeFinishPassed(race.RacePhase)) return;
  TMyCarSprite& c = *race.CarSprite;
  // A touch of the object's outer tenth on either side does not count.
  if (!(c.X - X <= kTouchMargin * Width && (X + Width) - (c.X + c.Width) <= kTouchMargin * Width))
    return;
  if (Destroyed) return;
  CollisionEnabled = false;

  switch (Kind) {
    case RoadKind::kWall05:
    case RoadKind::kWall10:
      HitWall(world_, *this, c);
      break;
    case RoadKind::kSpike:
      HitSpike(world_, c);
      break;
    case RoadKind::kWater10:
    case RoadKind::kWater05:
      HitWater(world_, *this, c);
      break;
    case RoadKind::kStone05:
    case RoadKind::kStoneSmall05:
    case RoadKind::kCrack:
      HitStone(world_, *this, c);
      break;
    case RoadKind::kRabbit:
      world_.Services().PlaySound("Rabbit", false);
      // The score never drops below 0: 60 points become 0.
      race.Score = race.Score >= 100 ? race.Score - 100 : 0;
      Remove = true;
      break;
    case RoadKind::kBonus10:
    case RoadKind::kBonus20:
    case RoadKind::kBonus50:
    case RoadKind::kBonus100: {
      static constexpr int kPoints[] = {10, 20, 50, 100};
      // Points by offset from kBonus10, which needs the four kinds consecutive: kBonus50 gives 50.
      race.Score += kPoints[Number(Kind) - Number(RoadKind::kBonus10)];
      Remove = true;
      world_.Services().PlaySound("ScoreGet", false);
      break;
    }
    case RoadKind::kBonusGun:
      TakeGun(world_, c);
      Remove = true;
      break;
    case RoadKind::kBonusTurbo:
      TakeTurbo(world_, c);
      Remove = true;
      break;
    case RoadKind::kBonusLife:
      world_.Services().PlaySound("ScoreGet", false);
      ++race.Lives;
      Remove = true;
      break;
    default:
      if (IsTrafficKind(Kind)) HitTraffic(world_, *this);
      // Signs, side walls and the finish line: touched once, nothing else.
      break;
  }
}

// A used slot blocks when its x lies within gapX, its Y within gapY, or it is a roadside kind at
// all, so nothing placed through here appears while a sign or side wall is on the road. The two
// last tests catch an edge of either rectangle lying inside the other's span.
bool PlacementBlocked(const world::TWorld& world, double x, double y, double w, double h,
                      double gapX, double gapY) {
  const world::RaceState& race = world.Race;
  for (int s = 1; s <= world::kRoadSlotCount; ++s) {
    if (!race.SlotUsed[s]) continue;
    const TWallSprite& o = *race.RoadSlots[s];
    if (std::fabs(x - o.X) <= gapX) return true;
    if (std::fabs(y - o.Y) <= gapY) return true;
    if (IsRoadSideKind(o.Kind)) return true;
    const double oRight = o.X + o.Width;
    const double oBottom = o.Y + o.Height;
    if (((o.X <= x && x <= oRight) || (o.X <= x + w && x + w <= oRight)) &&
        ((o.Y <= y && y <= oBottom) || (o.Y <= y + h && y + h <= oBottom)))
      return true;
    if (((x <= o.X && o.X <= x + w) || (x <= oRight && oRight <= x + w)) &&
        ((y <= o.Y && o.Y <= y + h) || (y <= oBottom && oBottom <= y + h)))
      return true;
  }
  return false;
}

bool LaneHasTraffic(const world::TWorld& world, int lane) {
  const world::RaceState& race = world.Race;
  for (int s = 1; s <= world::kRoadSlotCount; ++s) {
    if (race.SlotUsed[s] && race.RoadSlots[s]->Lane == lane && race.RoadSlots[s]->Moving)
      return true;
  }
  return false;
}

// Destroyed makes HandleCollision ignore the object, and the sweep frees it when the explosion
// reaches its last pattern; zero OwnSpeed lets it travel with the road.
void ShootObject(world::TWorld& world, TWallSprite& object) {
  world.Services().PlaySound("WallExplosion", false);
  BecomeExplosion(world, object, "ExplosionSmall", kShotAnimRate);
  object.OwnSpeed = 0;
  object.Destroyed = true;
}

// Deleting runs the destructor, which clears the slot's flag.
void SweepRoadObjects(world::TWorld& world) {
  world::RaceState& race = world.Race;
  for (int s = 1; s <= world::kRoadSlotCount; ++s) {
    if (!race.SlotUsed[s]) continue;
    TWallSprite* o = race.RoadSlots[s];
    const double last = o->AnimFrames - 1;
    // AnimPosition > 0 keeps a touched object with a single pattern (last is 0) from being freed
    // here; it leaves through the off-screen test.
    const bool crashedOut = o->AnimPosition == last && !o->CollisionEnabled && o->AnimPosition > 0;
    const bool offScreen = o->Y > 600 || o->Y < -600;
    const bool shotOut = o->Destroyed && o->AnimPosition == last;
    if (crashedOut || offScreen || o->Remove || shotOut) {
      delete o;
      race.RoadSlots[s] = nullptr;
    }
  }
}

}  // namespace brakkon::race
