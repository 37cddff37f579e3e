// The main menu: slide-in, navigation, hover, the entries, Alt+Enter and Exit.
#include "screens/main_menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "build_paths.h"
#include "records/web_links.h"
#include "screens/game_fixture.h"
#include "world/caption_sprite.h"

namespace brakkon::test {
namespace {

using platform::vk::kDown;
using platform::vk::kUp;
using world::TGameState;

class MainMenuTest : public GameFixture {};

// Reads the whole file as raw bytes, so the "\r\n" line ends the Exit test looks for survive; a
// file that cannot be opened gives an empty string.
std::string FileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Traces the slide-in: the panels move for 35 ticks with MenuPhase 1, reach their rest together
// and switch to phase 3. The six buttons then slide for 35 ticks, starting in that same tick.
// MenuPhase drops to 0 one tick after they rest, and the highlight is drawn one tick after that.
TEST_F(MainMenuTest, PanelsThenButtonsSlideInAndComeToRestAt555) {
  Start();
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
  EXPECT_EQ(shell().ActiveButton, 1);
  EXPECT_EQ(shell().MenuPhase, 1);
  EXPECT_EQ(shell().UpPanel->Y, -shell().UpPanel->Height);
  EXPECT_EQ(shell().DownPanel->Y, 600);
  Ticks(34);
  EXPECT_EQ(shell().MenuPhase, 1);
  Ticks(1);  // both panels reach their rest in the same tick; the buttons start at once
  EXPECT_EQ(shell().MenuPhase, 3);
  EXPECT_EQ(shell().UpPanel->Y, 0);
  EXPECT_EQ(shell().DownPanel->Y, 600 - shell().DownPanel->Height);
  // The first button step lands in the panels' last tick, one step of 7 px in from the right edge
  // at 800.
  EXPECT_EQ(shell().Buttons[1]->X, 800 - 7);
  Ticks(34);
  for (int slot = 1; slot <= 6; ++slot) EXPECT_EQ(shell().Buttons[slot]->X, 555) << slot;
  EXPECT_EQ(shell().MenuPhase, 3);
  EXPECT_FALSE(shell().Buttons[1]->IsActive);  // no highlight is drawn while sliding
  Ticks(1);
  EXPECT_EQ(shell().MenuPhase, 0);
  Ticks(1);  // the highlight and the hint come with the first interactive tick
  EXPECT_TRUE(shell().Buttons[1]->IsActive);
  EXPECT_EQ(shell().ScreenCaption->Image,
            &form().World().MDXImageList.Items().ItemByName("StartCaption"));
  SaveFrame("main-menu");
}

// Reopens the menu with entry 3 pending. The 69 ticks are 35 panel ticks plus 34 button ticks.
// Tick 70 ends the slide (phase 0), and tick 71 opens the entry and clears MenuEntry back to 0.
TEST_F(MainMenuTest, EntryThreeOpensHighScoresTwoTicksAfterTheLastSlide) {
  Start();
  screens::CloseMainMenu(world());
  screens::ShowMainMenu(world(), true, 3);
  EXPECT_EQ(shell().ActiveButton, 3);
  Ticks(69);  // 35 panel ticks, the last button step at the 69th
  EXPECT_EQ(shell().Buttons[1]->X, 555);
  Ticks(1);
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
  EXPECT_EQ(shell().MenuPhase, 0);
  Ticks(1);
  EXPECT_EQ(shell().GameState, world::TGameState::HighScores);
  EXPECT_EQ(shell().MenuEntry, 0);
}

// Up from slot 1 wraps to 6, and Down from 6 wraps to 1. A key held for 10 ticks moves only one
// slot; after release, a new press moves again, and the caption follows the highlight.
TEST_F(MainMenuTest, ArrowsWrapAndMoveOneSlotPerPress) {
  StartAtRest();
  StepKey(kUp);
  EXPECT_EQ(shell().ActiveButton, 6);
  StepKey(kDown);
  EXPECT_EQ(shell().ActiveButton, 1);
  HoldKey(kDown);
  Ticks(10);
  EXPECT_EQ(shell().ActiveButton, 2);
  ReleaseKey(kDown);
  Ticks(1);
  StepKey(kDown);
  EXPECT_EQ(shell().ActiveButton, 3);
  EXPECT_EQ(shell().ScreenCaption->Image,
            &form().World().MDXImageList.Items().ItemByName("HighScoresCaption"));
}

TEST_F(MainMenuTest, HoverIncludesTheEdgesAndKeepsTheLastHighlight) {
  StartAtRest();
  const screens::TMenuButton& exit = *shell().Buttons[6];
  // Right and bottom are X+Width and Y+Height, so this pixel lies on the button's edge and still
  // counts as a hover.
  const int right = static_cast<int>(exit.X) + exit.Width;
  const int bottom = static_cast<int>(exit.Y) + exit.Height;
  MoveTo(right, bottom);
  DeliverEvents();
  EXPECT_EQ(shell().ActiveButton, 6);
  MoveTo(right + 1, bottom);
  DeliverEvents();
  EXPECT_EQ(shell().ActiveButton, 6);
  // Going from empty space onto slot 2 and off again shows that leaving a button never clears the
  // highlight.
  MoveTo(100, 560);
  MoveToSlot(2);
  MoveTo(100, 560);  // off every button: Options stays highlighted
  DeliverEvents();
  EXPECT_EQ(shell().ActiveButton, 2);
  // A click anywhere acts on the highlighted button.
  platform.input.PushClick(100, 560);
  Ticks(1);
  EXPECT_EQ(shell().GameState, world::TGameState::Options);
}

TEST_F(MainMenuTest, KeysOnTheMenuActOnTheHighlight) {
  StartAtRest();
  // Esc on the menu itself closes nothing, even after two ticks.
  Type("\x1b");
  Ticks(2);
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
  StepKey(kDown);
  StepKey(kDown);
  // Three Downs from slot 1 reach slot 4.
  StepKey(kDown);  // Help
  Type(" ");
  Ticks(1);
  EXPECT_EQ(shell().GameState, world::TGameState::Help);
  Type("\x1b");
  Ticks(1);
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
  EXPECT_EQ(shell().ActiveButton, 4);
  // Acting on the web-site entry only opens an address; the menu stays up.
  StepKey(kDown);  // Web site
  Type("\r");
  Ticks(1);
  ASSERT_EQ(platform.opener.addresses.size(), 1u);
  EXPECT_EQ(platform.opener.addresses[0], records::WebSiteAddress(records::kScoreHost));
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
}

TEST_F(MainMenuTest, TheEnvironmentNamesAnotherScoreHost) {
  platform.environment["BRAKKON_SCORE_HOST"] = "scores.example.org:9000";
  StartAtRest();
  shell().ActiveButton = 5;
  Type("\r");
  Ticks(1);
  ASSERT_EQ(platform.opener.addresses.size(), 1u);
  EXPECT_EQ(platform.opener.addresses[0], "http://scores.example.org:9000/");
}

// Enter on the menu's own Options button while Options is open closes the screen. ButtonCount back
// at 6 shows the screen's slots 7 to 10 were removed.
TEST_F(MainMenuTest, EnterOnTheOptionsMenuButtonClosesTheOptionsOnce) {
  StartAtRest();
  StepKey(kDown);
  Type("\r");
  Ticks(1);
  ASSERT_EQ(shell().GameState, world::TGameState::Options);
  MoveToSlot(2);  // back on the menu's own Options button
  DeliverEvents();
  Type("\r");
  DeliverEvents();
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
  EXPECT_EQ(shell().ButtonCount, 6);
}

// While the panels are still sliding (phase 1), a click plays the press sound but opens nothing.
// The baked saves turn sound on so the play is counted.
TEST_F(MainMenuTest, AClickWhileSlidingInOnlySounds) {
  CopyBakedSaves();  // sound on
  Start();
  Ticks(10);
  ClickSlot(1);
  Ticks(1);
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
  EXPECT_EQ(shell().MenuPhase, 1);
  EXPECT_EQ(SoundPlays("Button_Pressed"), 1);
}

TEST_F(MainMenuTest, AltEnterSwitchesTheDisplayInAnyState) {
  StartAtRest();
  for (world::TGameState state :
       {world::TGameState::MainMenu, world::TGameState::Race, world::TGameState::NameEntry}) {
    // The state is forced directly. Each Alt+Enter flips FullScreen from its value before, the
    // video mode follows it, and the timer stays enabled.
    shell().GameState = state;
    const bool before = form().World().Records.Options.FullScreen;
    platform.input.PushKeyDown(platform::vk::kReturn, true, false);
    DeliverEvents();
    EXPECT_NE(form().World().Records.Options.FullScreen, before);
    EXPECT_EQ(platform.video.FullScreen(), form().World().Records.Options.FullScreen);
    EXPECT_TRUE(form().World().MDXTimer.Enabled());
  }
}

TEST_F(MainMenuTest, ExitWritesBothFilesAndHandsOffTheLinkFileOnce) {
  CopyBakedSaves();
  {
    // The link file must exist before start for Exit to hand it off later.
    std::ofstream link("play.url");
    link << "[InternetShortcut]\r\nURL=http://example.invalid/more\r\n";
  }
  StartAtRest();
  form().World().Records.Options.Country = "NORWAY";
  // Up from slot 1 wraps to Exit at slot 6.
  StepKey(kUp);  // Exit
  Type("\r");
  Ticks(1);
  EXPECT_TRUE(form().Terminated());
  // The options file stores the country followed by "\r\n", and the high-score file is written
  // back byte for byte like the baked one.
  EXPECT_NE(FileText("Data/Save/options").find("NORWAY\r\n"), std::string::npos);
  EXPECT_EQ(FileText("Data/Save/hs"),
            FileText((std::string(BRAKKON_BAKED_DATA_DIR) + "/Save/hs").c_str()));
  EXPECT_TRUE(platform.opener.addresses.empty());
  form().FormDestroy();  // the window goes away after the loop ends
  // A second destroy must not open the link again; the count below stays at one.
  form().FormDestroy();
  ASSERT_EQ(platform.opener.addresses.size(), 1u);
  EXPECT_EQ(platform.opener.addresses[0], "http://example.invalid/more");
}

}  // namespace
}  // namespace brakkon::test
