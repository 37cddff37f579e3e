// A gamepad in the menus and the name entry, as the SDL platform lays out a known pad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race/race_fixture.h"
#include "world/caption_sprite.h"

namespace brakkon::test {
namespace {

using platform::JoystickState;
using world::TGameState;
namespace vk = platform::vk;

// Indices in JoystickState::buttons of a known pad's buttons.
constexpr int kStart = 3;
// Indices into JoystickState::buttons.
constexpr int kB = 6;
constexpr int kA = 7;

enum class Pad { kUp, kDown, kLeft, kRight, kA, kB, kStart };

class GamepadFixture : public RaceFixture {
 protected:
  void Hold(Pad pad) { Set(pad, true); }
  void Release(Pad pad) { Set(pad, false); }
  // Down for one tick, then up for one.
  void Press(Pad pad) {
    Hold(pad);
    Ticks(1);
    Release(pad);
    Ticks(1);
  }
  void Press(const std::vector<Pad>& pads) {
    for (Pad pad : pads) Press(pad);
  }
  bool FullScreen() { return form().World().Records.Options.FullScreen; }

 private:
  // Each call marks the pad attached. A direction moves its axis to the end of its range and back
  // to 0 on release. Up and Down share y, and Left and Right share x, so releasing one clears the
  // other too.
  void Set(Pad pad, bool down) {
    platform.input.joystickAttached = true;
    JoystickState& j = platform.input.joystick;
    switch (pad) {
      case Pad::kUp:
        j.y = down ? JoystickState::kAxisMin : 0;
        break;
      case Pad::kDown:
        j.y = down ? JoystickState::kAxisMax : 0;
        break;
      case Pad::kLeft:
        j.x = down ? JoystickState::kAxisMin : 0;
        break;
      case Pad::kRight:
        j.x = down ? JoystickState::kAxisMax : 0;
        break;
      case Pad::kA:
        j.buttons[kA] = down;
        break;
      case Pad::kB:
        j.buttons[kB] = down;
        break;
      case Pad::kStart:
        j.buttons[kStart] = down;
        break;
    }
  }
};

// A main-menu slot and the state its entry opens.
struct SubScreen {
  const char* name;
  int menuSlot;
  world::TGameState state;
};

constexpr SubScreen kSubScreens[] = {
    {"CarSelect", 1, world::TGameState::CarSelect},
    {"Options", 2, world::TGameState::Options},
    {"HighScores", 3, world::TGameState::HighScores},
    {"Help", 4, world::TGameState::Help},
};

class GamepadSubScreenTest : public GamepadFixture,
                             public ::testing::WithParamInterface<SubScreen> {};

TEST_P(GamepadSubScreenTest, DpadAndAOpenTheEntryAndBLeadsBack) {
  const SubScreen& screen = GetParam();
  StartAtRest();
  // The highlight starts on slot 1 at rest, so slot − 1 Down presses reach the entry.
  for (int slot = 1; slot < screen.menuSlot; ++slot) Press(Pad::kDown);
  ASSERT_EQ(shell().ActiveButton, screen.menuSlot);
  Press(Pad::kA);
  ASSERT_EQ(shell().GameState, screen.state);
  // B returns to the main menu with the same entry still highlighted.
  Press(Pad::kB);
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
  EXPECT_EQ(shell().ActiveButton, screen.menuSlot);
}

INSTANTIATE_TEST_SUITE_P(Screens, GamepadSubScreenTest, ::testing::ValuesIn(kSubScreens),
                         [](const auto& info) { return std::string(info.param.name); });

class GamepadMenuTest : public GamepadFixture {
 protected:
  // The main menu at rest with Options highlighted; its screen opens on Display.
  void HighlightOptions() {
    StartAtRest();
    Press(Pad::kDown);
    ASSERT_EQ(shell().ActiveButton, 2);
  }
};

// Holding A for ten ticks opens Options with button 7 highlighted but does not toggle full screen.
// Only a fresh press after a release acts on that button.
TEST_F(GamepadMenuTest, AHeldActsOnceAndAgainOnlyAfterARelease) {
  HighlightOptions();
  const bool fullScreen = FullScreen();
  Hold(Pad::kA);
  Ticks(10);
  ASSERT_EQ(shell().GameState, world::TGameState::Options);
  ASSERT_EQ(shell().ActiveButton, 7);
  EXPECT_EQ(FullScreen(), fullScreen);
  Release(Pad::kA);
  Ticks(1);
  Press(Pad::kA);
  EXPECT_EQ(FullScreen(), !fullScreen);
}

TEST_F(GamepadMenuTest, SpaceHeldActsOnceAsBefore) {
  HighlightOptions();
  const bool fullScreen = FullScreen();
  // Space both sets the fire state and types a character, as on the real keyboard.
  HoldKey(vk::kSpace);
  Type(" ");
  Ticks(10);
  EXPECT_EQ(shell().GameState, world::TGameState::Options);
  EXPECT_EQ(FullScreen(), fullScreen);
}

// Copying the baked saves turns sound on, so an unwanted Button_Pressed would be counted.
TEST_F(GamepadMenuTest, BOnTheMainMenuDoesNothingAsEscDoes) {
  CopyBakedSaves();  // sound on
  HighlightOptions();
  const int presses = SoundPlays("Button_Pressed");
  Press(Pad::kB);
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
  EXPECT_EQ(shell().ActiveButton, 2);
  EXPECT_EQ(SoundPlays("Button_Pressed"), presses);
}

class GamepadNameEntryTest : public GamepadFixture {
 protected:
  // Ends a race with a score for the table; the entry starts with NONAME.
  void EnterNameEntry(bool holdingFire = false) {
    StartRace();
    SkipBanner();
    if (holdingFire) Hold(Pad::kA);
    race().Score = 100000;
    TapKey(vk::kEscape);
    Ticks(1);
    TapKey('Y');
    Ticks(1);
    ASSERT_EQ(shell().GameState, world::TGameState::NameEntry);
    Ticks(1);
  }
  const std::string& Name() { return shell().PlayerName; }
};

struct PickerCase {
  const char* name;
  std::vector<Pad> presses;
  std::string expected;
};

// Six Lefts delete the six letters of NONAME.
const std::vector<Pad> kClear(6, Pad::kLeft);

std::vector<Pad> Then(std::vector<Pad> first, const std::vector<Pad>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// Up steps the last letter forward and Down steps it back. Up after Z gives a space, and Up after
// a space gives A. Right opens an empty slot that the next Up or Down fills with A or Z. Left and
// B each delete the last letter, and Left also drops an open slot: Right, Left, Up turns NONAME
// into NONAM and then NONAN.
const PickerCase kPickerCases[] = {
    {"UpStepsTheLastLetter", {Pad::kUp}, "NONAMF"},
    {"DownStepsItBack", {Pad::kDown, Pad::kDown}, "NONAMC"},
    {"UpOnAnEmptyNameAppendsA", Then(kClear, {Pad::kUp}), "A"},
    {"DownOnAnEmptyNameAppendsZ", Then(kClear, {Pad::kDown}), "Z"},
    {"ZThenSpaceThenAWrapping", Then(kClear, {Pad::kDown, Pad::kUp}), " "},
    {"SpaceUpIsA", Then(kClear, {Pad::kDown, Pad::kUp, Pad::kUp}), "A"},
    {"ADownIsSpace", Then(kClear, {Pad::kUp, Pad::kDown}), " "},
    {"RightThenUpAppends", {Pad::kRight, Pad::kUp}, "NONAMEA"},
    {"RightThenDownAppendsZ", {Pad::kRight, Pad::kDown}, "NONAMEZ"},
    {"TheNewLetterIsSteppedAfterwards", {Pad::kRight, Pad::kUp, Pad::kUp}, "NONAMEB"},
    {"RightTwiceOpensOneSlot", {Pad::kRight, Pad::kRight, Pad::kUp}, "NONAMEA"},
    {"RightAloneAddsNothing", {Pad::kRight}, "NONAME"},
    {"LeftDeletesAndDropsTheSlot", {Pad::kRight, Pad::kLeft, Pad::kUp}, "NONAN"},
    {"BDeletes", {Pad::kB, Pad::kB}, "NONA"},
    {"DeletingPastEmptyStaysEmpty", Then(kClear, {Pad::kLeft, Pad::kB}), ""},
    {"RightOnAnEmptyNameIsNoSecondSlot", Then(kClear, {Pad::kRight, Pad::kUp, Pad::kUp}), "B"},
};

class PickerTest : public GamepadNameEntryTest, public ::testing::WithParamInterface<PickerCase> {};

TEST_P(PickerTest, PressesGiveTheName) {
  EnterNameEntry();
  Press(GetParam().presses);
  EXPECT_EQ(Name(), GetParam().expected);
  EXPECT_EQ(shell().GameState, world::TGameState::NameEntry);
}

INSTANTIATE_TEST_SUITE_P(Presses, PickerTest, ::testing::ValuesIn(kPickerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A held Up steps the letter once. The keyboard arrows change nothing in the entry.
TEST_F(GamepadNameEntryTest, OnlyTheEdgeCountsAndTheKeyboardArrowsStillTypeNothing) {
  EnterNameEntry();
  Hold(Pad::kUp);
  Ticks(10);
  EXPECT_EQ(Name(), "NONAMF");
  Release(Pad::kUp);
  Ticks(1);
  HoldKey(vk::kUp);
  HoldKey(vk::kRight);
  Ticks(3);
  ReleaseKey(vk::kUp);
  ReleaseKey(vk::kRight);
  HoldKey(vk::kLeft);
  Ticks(3);
  EXPECT_EQ(Name(), "NONAMF");
}

TEST_F(GamepadNameEntryTest, TypingAfterRightTakesOverTheNewSlot) {
  EnterNameEntry();
  Press(Pad::kRight);
  Type("x");
  Ticks(1);
  Press(Pad::kUp);
  // The typed x fills the slot Right opened, and Up then steps it to Y.
  EXPECT_EQ(Name(), "NONAMEY");
}

TEST_F(GamepadNameEntryTest, RightStopsAtTheWidthLimitWhereLettersStop) {
  EnterNameEntry();
  for (int i = 0; i < 30; ++i) {
    Type("W");
    Ticks(1);
  }
  const std::string full = Name();
  // Thirty W's fill the name until TextEndX comes within the cursor width of 579. From there Right
  // opens no slot, and Up steps the last W to X. After Left deletes that X, Right opens a slot
  // again and Up fills it with A.
  ASSERT_GE(shell().TextEndX, 579 - shell().CursorSprite->Width);
  Press({Pad::kRight, Pad::kUp});
  EXPECT_EQ(Name(), full.substr(0, full.size() - 1) + "X");
  // One letter fewer leaves room for one more again.
  Press({Pad::kLeft, Pad::kRight, Pad::kUp});
  EXPECT_EQ(Name(), full.substr(0, full.size() - 1) + "A");
}

// Keyboard and pad mixed: a space typed past the limit stays a space under the picker.
TEST_F(GamepadNameEntryTest, ThePickerKeepsTheWidthLimitOfTypedSpaces) {
  EnterNameEntry();
  for (int i = 0; i < 30; ++i) {
    Type("W");
    Ticks(1);
  }
  const std::string full = Name();
  Type("  ");
  Ticks(1);
  // Up, Down, Up leave the two spaces typed past the limit unchanged. The two Lefts then delete
  // them, and Up steps the last W.
  Press({Pad::kUp, Pad::kDown, Pad::kUp});
  EXPECT_EQ(Name(), full + "  ");
  Press({Pad::kLeft, Pad::kLeft, Pad::kUp});
  EXPECT_EQ(Name(), full.substr(0, full.size() - 1) + "X") << "the last letter still steps";
}

class NameEntryEndTest : public GamepadNameEntryTest, public ::testing::WithParamInterface<Pad> {};

TEST_P(NameEntryEndTest, EndsTheEntryWithTheNameAsItStands) {
  EnterNameEntry();
  // B deletes the E and Up steps M to N, giving NONAN. The button under test then ends the entry,
  // and table row 0 must hold that name and the score.
  Press({Pad::kB, Pad::kUp});
  Press(GetParam());
  ASSERT_EQ(shell().GameState, world::TGameState::SendPrompt);
  EXPECT_EQ(form().World().Records.HighScores[0].Name, "NONAN");
  EXPECT_EQ(form().World().Records.HighScores[0].Score, 100000);
  // The prompt takes the pad as the menus do: Right to Cancel, A on it sends nothing.
  Press({Pad::kRight, Pad::kA});
  EXPECT_TRUE(platform.dialogs.messages.empty());
  EXPECT_EQ(shell().GameState, world::TGameState::MainMenu);
}

INSTANTIATE_TEST_SUITE_P(Buttons, NameEntryEndTest, ::testing::Values(Pad::kA, Pad::kStart),
                         [](const auto& info) {
                           return std::string(info.param == Pad::kA ? "A" : "Start");
                         });

TEST_F(GamepadNameEntryTest, FireHeldWhenTheRaceEndsIsNoPressAfterwards) {
  // The A held since the race ended does not finish the entry. Only a press after its release
  // does.
  EnterNameEntry(true);
  Ticks(3);
  EXPECT_EQ(shell().GameState, world::TGameState::NameEntry);
  Release(Pad::kA);
  Ticks(1);
  Press(Pad::kA);
  EXPECT_EQ(shell().GameState, world::TGameState::SendPrompt);
}

}  // namespace
}  // namespace brakkon::test
