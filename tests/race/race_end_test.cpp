// Crashes, game over, the end of a race, and the name entry with its send prompt.
#include "race/race_fixture.h"
#include "records/score_submission.h"
#include "world/caption_sprite.h"

namespace brakkon::test {
namespace {

using world::TGameState;
namespace vk = platform::vk;

class RaceEndTest : public RaceFixture {
 protected:
  // A wall (kind 2) placed right on the car at speed 15 is hit on the next tick.
  void CrashIntoWall() {
    race().ScrollSpeed = 15;
    PlaceObject(2, car().X, car().Y);
    Ticks(1);
  }
  // Ends the race by the finish question with `score`.
  void QuitWithScore(int score) {
    // Esc and Y each need their own tick to be acted on.
    race().Score = score;
    TapKey(vk::kEscape);
    Ticks(1);
    TapKey('Y');
    Ticks(1);
  }
  // Counts the engine's direct children, so leftover race sprites show up as a wrong count.
  int SpriteCount() { return form().World().MDXSpriteEngine.Engine().ChildCount(); }
};

// A crash takes Lives from 3 to 2 and puts the blast at the car's position. About 27 ticks later
// the crash is over, the blast is hidden and the car is back at Z 4.
TEST_F(RaceEndTest, ACrashCostsALifeAndTheCarIsBackAfterTwoPlaysOfTheBlast) {
  StartEmptyRoad();
  CrashIntoWall();
  EXPECT_EQ(race().Lives, 2);
  EXPECT_TRUE(race().Crashed);
  EXPECT_TRUE(race().CrashBlast->Visible);
  EXPECT_EQ(race().CrashBlast->X, car().X);
  EXPECT_EQ(race().CrashBlast->Y, car().Y);
  int ticks = 0;
  while (race().Crashed && ticks < 60) {
    Ticks(1);
    ++ticks;
  }
  EXPECT_NEAR(ticks, 27, 1);
  EXPECT_FALSE(race().CrashBlast->Visible);
  EXPECT_EQ(car().Z(), 4);
  // With no life left a crash changes nothing.
  race().Lives = 0;
  // With Lives at 0, CrashCar does not set Crashed.
  race::CrashCar(world());
  EXPECT_FALSE(race().Crashed);
}

// One tick after the last life is lost, "game over" shows at (200, 220) and the blast and the
// wreck's slot are hidden. About 67 ticks later the main menu is back with the pointer shown and
// ScrollSpeed at 0, and the high-score table follows within 200 ticks.
TEST_F(RaceEndTest, TheLastLifeShowsGameOverThenTheMenuAndItsTable) {
  StartEmptyRoad();
  race().Lives = 1;
  CrashIntoWall();
  const int wreck = race().CrashSlot;
  Ticks(1);
  ASSERT_TRUE(race().GameOverPending);
  ASSERT_NE(race().MessageCaption, nullptr);
  EXPECT_EQ(race().MessageCaption->X, 200);
  EXPECT_EQ(race().MessageCaption->Y, 220);
  EXPECT_FALSE(race().CrashBlast->Visible);
  EXPECT_FALSE(race().RoadSlots[wreck]->Visible);
  int ticks = 0;
  while (shell().GameState == world::TGameState::Race && ticks < 100) {
    Ticks(1);
    ++ticks;
  }
  EXPECT_NEAR(ticks, 67, 1);
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
  EXPECT_TRUE(platform.video.pointerVisible());
  EXPECT_EQ(form().World().Race.ScrollSpeed, 0);
  EXPECT_TRUE(TickUntil([&] { return shell().GameState == world::TGameState::HighScores; }, 200));
}

// The sprite count after the restart must equal the first race's count, so nothing is left over
// from the earlier race. Level, Lives and Score must be back at 1, 3 and 0.
TEST_F(RaceEndTest, ANewRaceStartsCleanAfterTheLastOne) {
  StartRace();
  const int raceSprites = SpriteCount();
  SkipBanner();
  HoldKey(vk::kUp);
  Ticks(300);
  ReleaseKey(vk::kUp);
  QuitWithScore(0);
  ASSERT_EQ(shell().GameState, world::TGameState::MainMenu);
  EXPECT_EQ(shell().ScrollBackground->X, 0);
  EXPECT_EQ(shell().ScrollBackground->Y, 0);
  ASSERT_NO_FATAL_FAILURE(BackToCarSelect());
  Type("\r");
  Ticks(1);
  ASSERT_EQ(shell().GameState, world::TGameState::Race);
  // The background sits at X 124 during a race and at 0 in the menu.
  EXPECT_EQ(shell().ScrollBackground->X, 124);
  EXPECT_EQ(SpriteCount(), raceSprites);
  EXPECT_EQ(race().Level, 1);
  EXPECT_EQ(race().Lives, 3);
  EXPECT_EQ(race().Score, 0);
}

// A traffic car runs into the stopped car while "time is over" shows, so many
// ticks before the message ends.
class MessageOverlapTest : public RaceEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(MessageOverlapTest, TheLastLifeLostDuringTheTimeOverMessageLeavesNoCaptionBehind) {
  StartEmptyRoad();
  race().Lives = 2;
  race().TimeLeft = 0;
  race().ScrollSpeed = 0;
  // With TimeLeft at 0, one tick starts the time-over message and takes a life, leaving 1.
  Ticks(1);
  ASSERT_TRUE(race().TimeOverPending);
  ASSERT_EQ(race().Lives, 1);
  while (race().TimeOverTimer > GetParam() * 30) Ticks(1);
  // A traffic car (kind 30) 40 px ahead with OwnSpeed 60 runs into the stopped car once the
  // message has at most GetParam() * 30 ticks left.
  PlaceObject(30, car().X, car().Y - 40).OwnSpeed = 60;
  // Then "game over" shows for its whole 2 s, whenever the crash came.
  int gameOverTicks = 0;
  for (int i = 0; i < 200 && shell().GameState == world::TGameState::Race; ++i) {
    Ticks(1);
    if (shell().GameState == world::TGameState::Race && race().GameOverPending) ++gameOverTicks;
  }
  ASSERT_EQ(shell().GameState, world::TGameState::MainMenu);
  EXPECT_NEAR(gameOverTicks, 67, 1);
  EXPECT_EQ(race().MessageCaption, nullptr);
  // Only the menu's own sprites are left: background, hint, two panels, six buttons.
  EXPECT_EQ(SpriteCount(), 1 + 3 + 6);
}

// The crash comes while 40 * 30, 30 or 0 ticks of the message remain: well before it ends, just
// before, or at its end.
INSTANTIATE_TEST_SUITE_P(TicksBeforeTheMessageEnds, MessageOverlapTest,
                         ::testing::Values(40, 1, 0));

class NameEntryTest : public RaceEndTest {
 protected:
  // The default score of 100000 is high enough to reach the name entry, which the assertion
  // checks. The extra tick lets the screen settle before the tests look at it.
  void EnterNameEntry(int score = 100000) {
    StartRace();
    SkipBanner();
    QuitWithScore(score);
    ASSERT_EQ(shell().GameState, world::TGameState::NameEntry);
    Ticks(1);
  }
  const world::TCaptionSprite& cursor() { return *shell().CursorSprite; }
};

// The name starts as NONAME with the text end and the cursor at X 511 and the cursor at Y 265.
TEST_F(NameEntryTest, StartsWithNONAMEAndTheCursorBehindIt) {
  EnterNameEntry();
  EXPECT_EQ(shell().PlayerName, "NONAME");
  EXPECT_EQ(shell().TextEndX, 511);
  EXPECT_EQ(cursor().X, 511);
  EXPECT_EQ(cursor().Y, 265);
  EXPECT_EQ(shell().ScreenCaption->X, 200);
  EXPECT_EQ(shell().ScreenCaption->Y, 160);
  SaveFrame("name-entry");
}

// Six backspaces clear NONAME, and one more on the empty name changes nothing, leaving the cursor
// at X 398. "ab1-c d" becomes "ABC D": letters are upper-cased, the digit and the dash are dropped
// and the space is kept. The press sound plays for every key, ignored ones included: 6 + 1 + 7 =
// 14.
TEST_F(NameEntryTest, TypingRulesAndThePressSound) {
  EnterNameEntry();
  const int presses = SoundPlays("Button_Pressed");
  Type(std::string(6, '\b'));
  Ticks(1);
  EXPECT_EQ(shell().PlayerName, "");
  Type("\b");
  Ticks(1);
  EXPECT_EQ(shell().PlayerName, "");
  EXPECT_EQ(cursor().X, 398);
  Type("ab1-c d");
  Ticks(1);
  EXPECT_EQ(shell().PlayerName, "ABC D");
  EXPECT_EQ(SoundPlays("Button_Pressed"), presses + 14);
  // Letters stop at the width limit, spaces do not.
  for (int i = 0; i < 30; ++i) {
    Type("W");
    Ticks(1);
  }
  const std::string full = shell().PlayerName;
  EXPECT_LT(full.size(), 30u);
  // Letters stop once the text end reaches 579 minus the cursor width.
  EXPECT_GE(shell().TextEndX, 579 - cursor().Width);
  Type("  W");
  Ticks(1);
  // Past the width limit, spaces are still appended but the W is dropped.
  EXPECT_EQ(shell().PlayerName, full + "  ");
}

// Over 66 ticks the cursor changes 4 times and is shown for about half of them.
TEST_F(NameEntryTest, TheCursorBlinksAboutEveryHalfSecond) {
  EnterNameEntry();
  std::vector<bool> shown;
  for (int i = 0; i < 66; ++i) {
    Ticks(1);
    shown.push_back(cursor().Visible);
  }
  int changes = 0;
  for (std::size_t i = 1; i < shown.size(); ++i) changes += shown[i] != shown[i - 1] ? 1 : 0;
  EXPECT_EQ(changes, 4);
  const auto visible = std::count(shown.begin(), shown.end(), true);
  EXPECT_NEAR(visible, 33, 2);
}

// Enter stores "ACE" with 123455 in the first table row before the send prompt opens with button 1
// highlighted. Left moves the highlight to 2 and Right back to 1. Choosing OK on the headless
// platform gives one information dialog with kCantConnectMessage and then the menu. Destroying the
// form writes the table, and a new form reads it back.
TEST_F(NameEntryTest, EnterStoresTheResultAndThePromptSendsOrCancels) {
  EnterNameEntry(123455);
  Type("\b\b\b\b\b\bace\r");
  Ticks(1);
  ASSERT_EQ(shell().GameState, world::TGameState::SendPrompt);
  EXPECT_EQ(form().World().Records.HighScores[0].Name, "ACE");
  EXPECT_EQ(form().World().Records.HighScores[0].Score, 123455);
  EXPECT_EQ(shell().ActiveButton, 1);
  SaveFrame("send-prompt");
  StepKey(vk::kLeft);
  EXPECT_EQ(shell().ActiveButton, 2);
  StepKey(vk::kRight);
  EXPECT_EQ(shell().ActiveButton, 1);
  // OK: the server cannot be reached, the player is told, the menu and its table follow.
  Type("\r");
  Ticks(1);
  ASSERT_EQ(platform.dialogs.messages.size(), 1u);
  EXPECT_EQ(platform.dialogs.messages[0].kind, platform::MessageKind::kInformation);
  EXPECT_EQ(platform.dialogs.messages[0].title, "Information");
  EXPECT_EQ(platform.dialogs.messages[0].text, records::kCantConnectMessage);
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
  EXPECT_TRUE(TickUntil([&] { return shell().GameState == world::TGameState::HighScores; }, 200));
  // The table is written at exit and read back at the next start.
  form().FormDestroy();
  platform::HeadlessPlatform nextRun;
  shell::TMForm next(nextRun);
  next.FormCreate();
  EXPECT_EQ(next.World().Records.HighScores[0].Name, "ACE");
  EXPECT_EQ(next.World().Records.HighScores[0].Score, 123455);
}

// An empty name is stored as "". With Cancel highlighted, Esc leads back to the menu and no dialog
// is shown.
TEST_F(NameEntryTest, AnEmptyNameIsStoredEmptyAndCancelSendsNothing) {
  EnterNameEntry();
  Type(std::string(6, '\b') + "\r");
  Ticks(1);
  EXPECT_EQ(form().World().Records.HighScores[0].Name, "");
  StepKey(vk::kRight);
  Type("\x1b");  // Esc acts on the highlighted button, here Cancel
  Ticks(1);
  EXPECT_TRUE(platform.dialogs.messages.empty());
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
}

}  // namespace
}  // namespace brakkon::test
