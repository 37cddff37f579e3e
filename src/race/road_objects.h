// Everything the car meets on the road: walls, hazards, rabbits, bonuses,
// signs, traffic and the finish line.
#pragma once

#include <cstdint>

#include "engine/sprite.h"

namespace brakkon::world {
class TWorld;
}

namespace brakkon::race {

// The kinds of road object. The numbers are the documented ones: the spawn
// weights are kept by them, and kinds 1..34 are the ones that spawn by weight.
enum class RoadKind : std::int32_t {
  kWall05 = 1,
  kWall10,
  kSpike,
  kWater10,
  kWater05,
  kStone05,
  kStoneSmall05,
  kCrack,
  kRabbit,
  kBonus10,
  kBonus20,
  kBonus50,
  kBonus100,
  kBonusGun,
  kBonusTurbo,
  kBonusLife,
  kSignLeftBlue,  // 17..22 stand beside the road
  kSignLeftRed,
  kSignRightBlue,
  kSignRightRed,
  kWallLeft,
  kWallRight,
  kCar5,  // 23..28: traffic coming the other way
  kCar6,
  kCar7,
  kCar8,
  kCar9,
  kCar10,
  kCar5Inv,  // 29..34: traffic going the car's way
  kCar6Inv,
  kCar7Inv,
  kCar8Inv,
  kCar9Inv,
  kCar10Inv,
  kFinishLine,  // 35: never spawned by weight
};

bool IsTrafficKind(RoadKind kind);

class TWallSprite : public engine::TImageSprite {
 public:
  // Builds an object of `kind` for `slot` and tries to place it; the caller
  // frees it when Placed is false.
  TWallSprite(engine::TSprite* parent, world::TWorld& world, RoadKind kind, int slot);
  // Frees its slot.
  ~TWallSprite() override;
  void MoveSelf(int moveAmount) override;
  void HandleCollision(engine::TSprite* other, bool& done) override;

  std::int32_t Slot = 0;
  bool Remove = false;  // collected: the next sweep frees it
  std::int32_t Hits = 0;
  bool Destroyed = false;  // shot to pieces
  RoadKind Kind = RoadKind::kWall05;
  bool NotShootable = false;
  std::int32_t Lane = 0;
  bool Placed = false;
  bool Moving = false;  // traffic with a speed of its own
  double OwnSpeed = 0;  // px per tick added to its downward motion

 private:
  world::TWorld& world_;
};

// True when an object on the road is in the way of a new one at (x, y, w, h).
bool PlacementBlocked(const world::TWorld& world, double x, double y, double w, double h,
                      double gapX, double gapY);
// True when a moving car is in `lane`.
bool LaneHasTraffic(const world::TWorld& world, int lane);
// The gun's third hit.
void ShootObject(world::TWorld& world, TWallSprite& object);
// Once per running race tick: frees collected, passed and exploded objects.
void SweepRoadObjects(world::TWorld& world);

}  // namespace brakkon::race
