// The player car: pedals, limits, the verge, skids and drift, the gun's aim and sound.
#include "race/race_fixture.h"
#include "world/caption_sprite.h"

namespace brakkon::test {
namespace {

namespace vk = platform::vk;

class PlayerCarTest : public RaceFixture {};

// Holding Up adds 0.1 to the speed each tick. After 300 ticks the speed must equal the first sum
// of tenths that is not below kNormalTopSpeed. The loop builds that sum by the same repeated
// addition, so the floating-point rounding matches exactly; the second check pins it near 17.9.
TEST_F(PlayerCarTest, AcceleratingStopsAtTheFirstStepNotBelowTopSpeed) {
  StartEmptyRoad();
  // The car starts 35 px above the bottom of a 600 px tall screen.
  EXPECT_EQ(car().Y, 600 - car().Height - 35);
  HoldKey(vk::kUp);
  Ticks(1);
  EXPECT_DOUBLE_EQ(race().ScrollSpeed, 0.1);
  Ticks(299);
  double expected = 0;
  while (expected < race::kNormalTopSpeed) expected += 0.1;
  EXPECT_DOUBLE_EQ(race().ScrollSpeed, expected);
  EXPECT_NEAR(race().ScrollSpeed, 17.9, 1e-9);
}

// With both pedals held, the speed drops by 0.1 each tick (5 to 4.9). Once it reaches standstill
// it keeps flipping between -0.1 and 0 and never settles on either.
TEST_F(PlayerCarTest, BothPedalsBrakeByATenthAndHoverAtStandstill) {
  StartEmptyRoad();
  race().ScrollSpeed = 5;
  HoldKey(vk::kUp);
  HoldKey(vk::kDown);
  Ticks(1);
  EXPECT_NEAR(race().ScrollSpeed, 4.9, 1e-9);
  Ticks(60);
  std::set<long> seen;
  for (int i = 0; i < 6; ++i) {
    Ticks(1);
    // Rounding tenths to integers makes -0.1 and 0 exact set members despite floating-point noise.
    seen.insert(std::lround(race().ScrollSpeed * 10));
  }
  EXPECT_EQ(seen, (std::set<long>{-1, 0}));
  // Released a step below 0, the car stops instead of rolling backwards.
  while (race().ScrollSpeed >= 0) Ticks(1);
  // The pedals are released on a tick when the speed is below 0. The speed must then be exactly 0,
  // and Distance must not change over the next 20 ticks.
  ReleaseKey(vk::kUp);
  ReleaseKey(vk::kDown);
  Ticks(1);
  EXPECT_EQ(race().ScrollSpeed, 0);
  const double distance = race().Distance;
  Ticks(20);
  EXPECT_EQ(race().Distance, distance);
}

// Sixty ticks of steering at speed 15 is enough to reach either side. The left limit is X 166 and
// the right limit is 615 minus the car's width.
TEST_F(PlayerCarTest, TheCarStaysBetweenItsLimits) {
  StartEmptyRoad();
  race().ScrollSpeed = 15;
  HoldKey(vk::kLeft);
  Ticks(60);
  EXPECT_EQ(car().X, 166);
  ReleaseKey(vk::kLeft);
  HoldKey(vk::kRight);
  Ticks(60);
  EXPECT_EQ(car().X, 615 - car().Width);
}

// At X 200 the car counts as off the road. On the next tick its top speed is halved, its
// acceleration drops to 0.05 and LatState becomes -3. Moving back to X 300 restores all three.
TEST_F(PlayerCarTest, TheVergeHalvesTheTopSpeedUntilTheCarIsBackOnTheRoad) {
  StartEmptyRoad();
  race().ScrollSpeed = race::kNormalTopSpeed;
  car().X = 200;  // 200 + 52 / 3 < 283
  ASSERT_TRUE(car().IsOffRoad());
  Ticks(1);
  EXPECT_DOUBLE_EQ(car().MaxSpeed, race::kNormalTopSpeed / 2);
  EXPECT_DOUBLE_EQ(car().Accel, 0.05);
  EXPECT_EQ(static_cast<int>(car().LatState), -3);
  // Coasting on the verge loses 0.05 a tick, braking 0.2.
  const double before = race().ScrollSpeed;
  Ticks(1);
  EXPECT_NEAR(race().ScrollSpeed, before - 0.05, 1e-9);
  HoldKey(vk::kDown);
  Ticks(1);
  // Two verge ticks, the second one braking, cost 0.05 + 0.2 = 0.25 in total.
  EXPECT_NEAR(race().ScrollSpeed, before - 0.25, 1e-9);
  ReleaseKey(vk::kDown);
  car().X = 300;
  Ticks(1);
  EXPECT_DOUBLE_EQ(car().MaxSpeed, race::kNormalTopSpeed);
  EXPECT_DOUBLE_EQ(car().Accel, 0.1);
  EXPECT_EQ(static_cast<int>(car().LatState), 0);
}

// While DriftTime is above 0, Up leaves the speed at 5 but Left still moves the car. DriftTime
// falls by 0.03 per tick, from 1 to 0.97.
TEST_F(PlayerCarTest, DuringDriftThePedalsAreDeadButSteeringWorks) {
  StartEmptyRoad();
  race().ScrollSpeed = 5;
  car().DriftTime = 1;
  car().X = 400;
  HoldKey(vk::kUp);
  HoldKey(vk::kLeft);
  Ticks(1);
  EXPECT_DOUBLE_EQ(race().ScrollSpeed, 5);
  EXPECT_LT(car().X, 400);
  EXPECT_NEAR(car().DriftTime, 0.97, 1e-9);
  // Only counted down while no skid or slow-down runs.
  car().LatState = race::TLatState::kSlowing;
  car().TargetSpeed = 0;
  // With LatState set to kSlowing, DriftTime stays at 0.97.
  Ticks(1);
  EXPECT_NEAR(car().DriftTime, 0.97, 1e-9);
}

// Water (kind 4) is placed in lane 3 at the car's own Y. It sets a target speed 100/14, about
// 7.14, below the top speed.
TEST_F(PlayerCarTest, WaterAtTopSpeedSkidsALaneWide) {
  StartEmptyRoad();
  race().ScrollSpeed = race::kNormalTopSpeed;
  car().X = race::LaneCentreX(3, car().Width);
  const double startX = car().X;
  race::TWallSprite& water = PlaceObject(4, race::LaneCentreX(3, 96), car().Y);
  water.Lane = 3;
  Ticks(1);  // the water is met after the car has moved: the skid starts next tick
  ASSERT_NE(static_cast<int>(car().LatState), 0);
  EXPECT_NEAR(car().TargetSpeed, race::kNormalTopSpeed - 100.0 / 14, 1e-9);
  const int dir = static_cast<int>(car().LatState) > 0 ? 1 : -1;
  Ticks(1);
  // Each skid tick moves the car sideways by the top speed divided by 1.8 and takes 0.2 off the
  // speed.
  EXPECT_NEAR((car().X - startX) * dir, race::kNormalTopSpeed / 1.8, 1e-9);  // about 9.9
  EXPECT_NEAR(race().ScrollSpeed, race::kNormalTopSpeed - 0.2, 1e-9);
  TickUntil([&] { return static_cast<int>(car().LatState) == 0; }, 100);
  // One lane over: 109 px to the left, 110 to the right, plus the last step.
  EXPECT_NEAR(std::fabs(car().X - startX), dir > 0 ? 110 : 109, 10);
}

// The gun fires from the car's centre X. Object 25, 250 px down the screen and held still, is the
// first hit and dies on the third hit, raising the score to 20. Object 2 further up then takes its
// three hits and the score reaches 30. The Shot sound starts only once while Space stays held.
TEST_F(PlayerCarTest, TheGunHitsTheNearestObjectInLineAndKillsItOnTheThirdHit) {
  StartEmptyRoad();
  race().ScrollSpeed = 0;
  const double gx = car().X + car().Width / 2.0;
  race::TWallSprite& far = PlaceObject(2, gx - 51, 100);
  race::TWallSprite& nearer = PlaceObject(25, gx - 20, 250);
  nearer.OwnSpeed = 0;
  race().GunActive = true;
  race::ActivateBonus(world());
  HoldKey(vk::kSpace);
  const int shots = SoundPlays("Shot");
  Ticks(1);
  EXPECT_EQ(SoundPlays("Shot"), shots + 1);
  EXPECT_TRUE(race().HitSpark->Visible);
  EXPECT_EQ(race().HitSpark->Y, nearer.Y);
  EXPECT_EQ(nearer.Hits, 1);
  EXPECT_EQ(far.Hits, 0);
  Ticks(2);
  EXPECT_TRUE(nearer.Destroyed);
  EXPECT_EQ(race().Score, 20);
  Ticks(3);
  EXPECT_EQ(far.Hits, 3);
  EXPECT_EQ(race().Score, 30);
  EXPECT_EQ(SoundPlays("Shot"), shots + 1);  // held: started once
  ReleaseKey(vk::kSpace);
  Ticks(1);
  EXPECT_FALSE(race().HitSpark->Visible);
  EXPECT_FALSE(race().BonusFire->Visible);
}

// Pausing with P silences the gun. Unpausing with Space still held makes it fire again. Esc opens
// the question and silences it too, and after Y the main menu stays silent.
TEST_F(PlayerCarTest, TheGunFallsSilentWhenTheRaceIsHeldOrEnds) {
  StartEmptyRoad();
  race().GunActive = true;
  race::ActivateBonus(world());
  HoldKey(vk::kSpace);
  Ticks(1);
  ASSERT_TRUE(SoundPlaying("Shot"));
  TapKey('P');
  Ticks(1);
  EXPECT_FALSE(SoundPlaying("Shot"));
  Ticks(1);
  TapKey('P');
  Ticks(2);
  EXPECT_TRUE(SoundPlaying("Shot"));  // still held: firing again
  TapKey(vk::kEscape);
  Ticks(1);
  EXPECT_FALSE(SoundPlaying("Shot"));
  TapKey('Y');
  Ticks(1);
  ASSERT_EQ(shell().GameState, world::TGameState::MainMenu);
  Ticks(5);
  EXPECT_FALSE(SoundPlaying("Shot"));
}

// Picking up kind 14 while the turbo runs replaces the turbo with the gun and sets BonusCount to
// 10. The top speed returns to normal and the car slows down towards it (LatState -3).
TEST_F(PlayerCarTest, TheGunTakenWithTheTurboOnDropsTheTurboAtOnce) {
  StartEmptyRoad();
  race().TurboActive = true;
  race::ActivateBonus(world());
  race().ScrollSpeed = 20;
  PlaceObject(14, car().X, car().Y);
  Ticks(1);
  EXPECT_TRUE(race().GunActive);
  EXPECT_FALSE(race().TurboActive);
  EXPECT_EQ(car().BonusCount, 10);
  EXPECT_DOUBLE_EQ(car().MaxSpeed, race::kNormalTopSpeed);
  EXPECT_EQ(static_cast<int>(car().LatState), -3);
  EXPECT_DOUBLE_EQ(car().TargetSpeed, race::kNormalTopSpeed);
}

// With car model 2 and kind 15 under the car, the turbo starts on the first tick. After 200 more
// ticks the speed must lie within 0.2 above the turbo top speed. The turbo must run out within 35
// * 11 ticks, playing BonusLost once and clearing BonusBody, and the car then slows to at most
// normal top speed + 0.1.
TEST_F(PlayerCarTest, TheTurboAcceleratesToItsOwnTopSpeedAndRunsOut) {
  StartEmptyRoad(2);
  PlaceObject(15, car().X, car().Y);
  HoldKey(vk::kUp);
  Ticks(1);
  ASSERT_TRUE(race().TurboActive);
  Ticks(200);
  EXPECT_GE(race().ScrollSpeed, race::kTurboTopSpeed);
  EXPECT_LT(race().ScrollSpeed, race::kTurboTopSpeed + 0.2);
  EXPECT_TRUE(race().BonusFire->Visible);
  const int lost = SoundPlays("BonusLost");
  TickUntil([&] { return !race().TurboActive; }, 35 * 11);
  EXPECT_EQ(SoundPlays("BonusLost"), lost + 1);
  EXPECT_EQ(race().BonusBody, nullptr);
  TickUntil([&] { return static_cast<int>(car().LatState) == 0; }, 100);
  EXPECT_LE(race().ScrollSpeed, race::kNormalTopSpeed + 0.1);
}

}  // namespace
}  // namespace brakkon::test
