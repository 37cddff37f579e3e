// The race tick: level parameters and weights, the banner, pause and the finish
// question, the clock, time-over, the finish line and the time bonus, spawning.
#include <cmath>

#include "race/race_fixture.h"
#include "world/caption_sprite.h"

namespace brakkon::test {
namespace {

using world::TGameState;
namespace vk = platform::vk;

// Lengths and times move in bands of three levels: the length grows 12000 per band (30000, 42000,
// 54000, 66000) and the clock 30 s (61, 91, 121, 151). Level 1 alone has 60 s, one less than the
// rest of its band.
TEST(LevelParametersTest, LengthTimeAndWeightsByLevel) {
  struct Case {
    int level, length, time;
  } cases[] = {{1, 30000, 60}, {2, 30000, 61},  {3, 30000, 61},  {4, 42000, 91},
               {6, 42000, 91}, {7, 54000, 121}, {9, 54000, 121}, {10, 66000, 151}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(race::LevelLength(c.level), c.length);
    EXPECT_EQ(race::LevelTime(c.level), c.time);
  }
  // n = 0 on levels 1 and 2: every weight is its multiplier, also where the base is 0.
  EXPECT_DOUBLE_EQ(race::SpawnWeight(1, 1), 0.4);
  // Kind 23 on level 2 gives exactly its multiplier 0.1, though level 3 shows it has a base of its
  // own.
  EXPECT_DOUBLE_EQ(race::SpawnWeight(23, 2), 0.1);
  EXPECT_DOUBLE_EQ(race::SpawnWeight(34, 1), 0.1);
  // n = 1 from level 3 on; level 3 takes the traffic columns.
  EXPECT_DOUBLE_EQ(race::SpawnWeight(1, 3), 0);
  // From level 3 the multiplier is scaled per kind and level. Kind 23 is 0.1 × 1.8 here but drops
  // to 0 on level 4, while kind 1 goes the other way (0 here, 0.4 × 1.9 on level 4).
  EXPECT_DOUBLE_EQ(race::SpawnWeight(23, 3), 0.1 * 1.8);
  EXPECT_DOUBLE_EQ(race::SpawnWeight(22, 3), 0.2 * 0.1);
  EXPECT_DOUBLE_EQ(race::SpawnWeight(1, 4), 0.4 * 1.9);
  EXPECT_DOUBLE_EQ(race::SpawnWeight(23, 4), 0);
  EXPECT_DOUBLE_EQ(race::SpawnWeight(16, 5), 0.07);
}

// Adds nothing to RaceFixture; it only groups these tests under their own name.
class RaceTickTest : public RaceFixture {};

TEST_F(RaceTickTest, TheBannerShowsFor67TicksAndHoldsOffPauseAndFinish) {
  StartRace();
  EXPECT_EQ(race().Level, 1);
  EXPECT_EQ(race().Lives, 3);
  EXPECT_EQ(race().TimeLeft, 60);
  // A fresh race is level 1 with 3 lives and 60 s. The banner counter starts near 66.67 and loses
  // one a tick.
  EXPECT_NEAR(race().BannerFrames, 66.67, 0.01);
  HoldKey('P');
  HoldKey(vk::kEscape);
  // P and Escape stay held from before the banner ends, so neither can act on an edge afterwards.
  Ticks(66);
  EXPECT_FALSE(race().RaceRunning);
  EXPECT_GT(race().BannerFrames, 0);
  Ticks(1);
  // After 67 decrements the counter is about -0.33. The banner is over, but the race only starts
  // on the next tick, which zeroes the counter.
  EXPECT_LT(race().BannerFrames, 0);
  Ticks(1);
  EXPECT_EQ(race().BannerFrames, 0);
  EXPECT_TRUE(race().RaceRunning);
  // Keys held through the banner never went down while it was over.
  Ticks(5);
  // Five running ticks with the keys still down open neither pause nor the question.
  EXPECT_FALSE(race().Paused);
  EXPECT_FALSE(race().FinishPrompt);
}

TEST_F(RaceTickTest, PauseActsOnItsEdgeAndTheHeldRaceStandsStill) {
  StartRace();
  SkipBanner();
  HoldKey(vk::kUp);
  // Twenty ticks with Up held give the car speed, so distance is a fair sign of whether the world
  // moved.
  Ticks(20);
  HoldKey('P');
  Ticks(1);
  EXPECT_TRUE(race().Paused);
  EXPECT_FALSE(race().RaceRunning);
  // No frame is presented and no distance is covered while paused. Both stay fixed through the 30
  // ticks below.
  const int presents = platform.video.presentCount();
  const double distance = race().Distance;
  Ticks(30);  // P still held: no resume
  EXPECT_TRUE(race().Paused);
  EXPECT_EQ(platform.video.presentCount(), presents);
  EXPECT_EQ(race().Distance, distance);
  // The finish key does nothing while paused.
  TapKey(vk::kEscape);
  Ticks(1);
  EXPECT_FALSE(race().FinishPrompt);
  // One tick without P makes the following tap a new edge; without it the tap would not resume.
  ReleaseKey('P');
  Ticks(1);
  TapKey('P');
  Ticks(1);
  EXPECT_FALSE(race().Paused);
  EXPECT_TRUE(race().RaceRunning);
  Ticks(1);
  // Up was held the whole time, so the first running tick after resuming moves the road again.
  EXPECT_GT(race().Distance, distance);
}

TEST_F(RaceTickTest, TheFinishQuestionClosesOnNOrEscAndEndsOnY) {
  StartRace();
  SkipBanner();
  TapKey(vk::kEscape);
  Ticks(1);
  ASSERT_TRUE(race().FinishPrompt);
  // The pause key does not resume while the question is open.
  TapKey('P');
  Ticks(1);
  EXPECT_TRUE(race().FinishPrompt);
  EXPECT_FALSE(race().Paused);
  TapKey('N');
  Ticks(1);
  EXPECT_FALSE(race().FinishPrompt);
  EXPECT_TRUE(race().RaceRunning);
  // A key acts on its edge: each press needs a tick without it before.
  TapKey(vk::kEscape);
  // The first tap opens the question and the second, two ticks later, closes it again. After both
  // it is shut.
  Ticks(2);
  TapKey(vk::kEscape);
  Ticks(2);
  EXPECT_FALSE(race().FinishPrompt);
  TapKey(vk::kEscape);
  Ticks(1);
  // Y with the question open ends the race on this very tick.
  TapKey('Y');
  Ticks(1);
  // Score 0 never makes the default table: the menu, then its high-score screen.
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
  // The car sprite is freed as the race ends.
  EXPECT_EQ(race().CarSprite, nullptr);
  // The high-score screen follows the menu on its own within 200 ticks.
  EXPECT_TRUE(TickUntil([&] { return shell().GameState == world::TGameState::HighScores; }, 200));
}

TEST_F(RaceTickTest, TheClockStepsEvery35TicksAndTicksAudiblyFromTen) {
  StartRace();
  SkipBanner();
  StopSpawning();
  // SkipBanner ended on the first running tick.
  Ticks(33);
  EXPECT_EQ(race().TimeLeft, 60);
  Ticks(1);
  // With the running tick SkipBanner already spent, the 35th running tick is the first to take a
  // second off.
  EXPECT_EQ(race().TimeLeft, 59);
  Ticks(35);
  EXPECT_EQ(race().TimeLeft, 58);
  // Starting from 12 gives two silent steps (12→11, 11→10) before the audible ones from 10 to 0.
  race().TimeLeft = 12;
  const int before = SoundPlays("Tick");
  // The cap allows 13 clock steps of 35 ticks, one more than the 12 needed.
  TickUntil([&] { return race().TimeLeft == 0; }, 35 * 13);
  EXPECT_EQ(SoundPlays("Tick") - before, 11);  // 10 down to 0
}

TEST_F(RaceTickTest, TimeOverCostsALifeOnlyOnceTheCarHasStoppedAndRestartsTheLevel) {
  StartRace();
  SkipBanner();
  StopSpawning();
  HoldKey(vk::kUp);
  // Speed above 10 means the car is still rolling when the clock runs out.
  TickUntil([&] { return race().ScrollSpeed > 10; }, 200);
  // With 1 s left and the second timer at 0, the next tick steps the clock to 0.
  race().TimeLeft = 1;
  race().SecondTimer = 0;
  ReleaseKey(vk::kUp);
  Ticks(1);
  EXPECT_EQ(race().TimeLeft, 0);
  // Time-over puts the car in lateral state -3 with target speed 0, so it coasts down rather than
  // stopping at once.
  EXPECT_EQ(static_cast<int>(car().LatState), -3);
  EXPECT_EQ(car().TargetSpeed, 0);
  // Still rolling: no life lost yet.
  Ticks(5);
  EXPECT_EQ(race().Lives, 3);
  // The life goes only when the time-over message starts, that is, once the car has stopped.
  ASSERT_TRUE(TickUntil([&] { return race().TimeOverPending; }, 200));
  EXPECT_EQ(race().Lives, 2);
  ASSERT_NE(race().MessageCaption, nullptr);
  // The message caption sits at (200, 220) while it shows.
  EXPECT_EQ(race().MessageCaption->X, 200);
  EXPECT_EQ(race().MessageCaption->Y, 220);
  // Once the message ends, level 1 starts over with a full 60 s and zero distance.
  ASSERT_TRUE(TickUntil([&] { return !race().TimeOverPending; }, 80));
  EXPECT_EQ(race().MessageCaption, nullptr);
  EXPECT_EQ(race().Level, 1);
  EXPECT_EQ(race().TimeLeft, 60);
  EXPECT_EQ(race().Distance, 0);
}

TEST_F(RaceTickTest, AFinishedLevelPaysItsSecondsAndTheNextTakesItsFirst) {
  StartRace();
  SkipBanner();
  StopSpawning();
  HoldKey(vk::kUp);
  TickUntil([&] { return race().ScrollSpeed > 15; }, 300);
  // Put the car 700 px short of level 1's length so the finish phases follow within a few ticks at
  // this speed.
  race().Distance = race::LevelLength(1) - 700;
  ASSERT_TRUE(TickUntil([&] { return static_cast<int>(race().RacePhase) == 1; }, 20));
  // The finish line is 600 px ahead of the car's top.
  bool finishLine = false;
  for (int s = 1; s <= world::kRoadSlotCount; ++s) {
    if (race().SlotUsed[s] && race().RoadSlots[s]->Kind == race::RoadKind::kFinishLine)
      finishLine = true;
  }
  EXPECT_TRUE(finishLine);
  // Phase 2 follows once the car reaches the line.
  ASSERT_TRUE(TickUntil([&] { return static_cast<int>(race().RacePhase) == 2; }, 100));
  const int timeAtFinish = race().TimeLeft;
  // Phase 25 plays LevelFinish once and stops the race; the clock keeps the value it had at the
  // line.
  ASSERT_TRUE(TickUntil([&] { return static_cast<int>(race().RacePhase) == 25; }, 300));
  EXPECT_EQ(SoundPlays("LevelFinish"), 1);
  EXPECT_FALSE(race().RaceRunning);
  EXPECT_EQ(race().TimeLeft, timeAtFinish);  // the clock stopped at the line
  ASSERT_TRUE(TickUntil([&] { return static_cast<int>(race().RacePhase) == 3; }, 40));
  const int score = race().Score;
  // The bonus moves one second every third tick, so 70 s at most fits in 3 × 70 ticks plus some
  // slack.
  ASSERT_TRUE(TickUntil([&] { return race().Level == 2; }, 3 * 70 + 10));
  // Five points per second left, plus five for the second level 2 takes as it starts. For example,
  // 40 s at the line pays 205, and level 2 starts at 61 - 1 = 60.
  EXPECT_EQ(race().Score, score + 5 * timeAtFinish + 5);
  EXPECT_EQ(race().TimeLeft, race::LevelTime(2) - 1);
  EXPECT_EQ(static_cast<int>(race().RacePhase), 0);
  EXPECT_EQ(race().Lives, 3);
}

TEST_F(RaceTickTest, NothingSpawnsAtStandstillAndTrafficLevelsSpawnOnlyTheirKinds) {
  StartRace(2, 5);
  SkipBanner();
  // Without the throttle the car stands still for 200 ticks, and no road slot is filled.
  Ticks(200);
  for (int s = 1; s <= world::kRoadSlotCount; ++s) EXPECT_FALSE(race().SlotUsed[s]);
  race::StartLevel(world(), 3);
  SkipBanner();
  HoldKey(vk::kUp);
  std::set<int> kinds;
  // The loop stops early if the level ends or a life is lost, so only level 3 spawns are gathered.
  for (int t = 0; t < 1500 && race().Level == 3 && race().Lives == 3; ++t) {
    Ticks(1);
    for (int s = 1; s <= world::kRoadSlotCount; ++s) {
      if (race().SlotUsed[s]) kinds.insert(static_cast<int>(race().RoadSlots[s]->Kind));
    }
  }
  ASSERT_FALSE(kinds.empty());
  // Level 3 gives kind 1 weight 0 (see SpawnWeight above). Every kind seen lies between 10 and 35.
  EXPECT_GE(*kinds.begin(), 10);
  EXPECT_LE(*kinds.rbegin(), 35);
}

TEST_F(RaceTickTest, ATapShorterThanATickStillSteersTheCar) {
  StartRace();
  SkipBanner();
  StopSpawning();
  // Speed 10 is set first, so the car is moving when it steers.
  race().ScrollSpeed = 10;
  car().X = 400;
  // The key goes down and up before the tick runs; the press must still be seen.
  TapKey(vk::kLeft);
  Ticks(1);
  EXPECT_LT(car().X, 400);
}

TEST_F(RaceTickTest, AJoystickDrivesPausesAndFiresLikeTheKeys) {
  StartRace();
  SkipBanner();
  StopSpawning();
  platform.input.joystickAttached = true;
  platform.input.joystick.y = platform::JoystickState::kAxisMin;
  Ticks(10);
  // Full forward for 10 ticks gives 1.0, which is 0.1 of speed per tick, as with the Up key.
  EXPECT_NEAR(race().ScrollSpeed, 1.0, 1e-9);
  const double x = car().X;
  platform.input.joystick.x = platform::JoystickState::kAxisMax;
  Ticks(1);
  EXPECT_GT(car().X, x);
  platform.input.joystick = {};
  platform.input.joystick.buttons[3] = true;  // the fourth button pauses
  Ticks(1);
  EXPECT_TRUE(race().Paused);
  // Releasing the button for a tick makes the next press a fresh edge, which then resumes.
  platform.input.joystick.buttons[3] = false;
  Ticks(1);
  platform.input.joystick.buttons[3] = true;
  Ticks(1);
  EXPECT_FALSE(race().Paused);
  // Arm the gun and bring its sprites up, so that firing has a sprite to show.
  race().GunActive = true;
  race::ActivateBonus(world());
  platform.input.joystick.buttons[7] = true;  // the eighth fires
  Ticks(1);
  EXPECT_TRUE(race().BonusFire->Visible);
}

TEST_F(RaceTickTest, CtrlFiresToo) {
  StartRace();
  SkipBanner();
  race().GunActive = true;
  race::ActivateBonus(world());
  // Down without up: Ctrl is held through the tick, and the fire sprite shows only while it stays
  // down.
  platform.input.PushKeyDown(vk::kControl);
  Ticks(1);
  EXPECT_TRUE(race().BonusFire->Visible);
  platform.input.PushKeyUp(vk::kControl);
  Ticks(1);
  EXPECT_FALSE(race().BonusFire->Visible);
}

}  // namespace
}  // namespace brakkon::test
