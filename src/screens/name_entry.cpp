// Name entry (state 71) and the send-results prompt (state 7).
#include "screens/name_entry.h"

#include <cctype>
#include <string_view>

#include "platform/platform.h"
#include "records/high_scores.h"
#include "records/score_submission.h"
#include "screens/main_menu.h"
#include "screens/widgets.h"
#include "world/bitmap_text.h"
#include "world/caption_sprite.h"
#include "world/scroll_background.h"
#include "world/world.h"

namespace brakkon::screens {
namespace {

constexpr int kDialogX = 200;  // px
constexpr int kDialogY = 160;
constexpr int kNameX = 400;
constexpr int kNameY = 243;
constexpr int kCursorMinX = 398;
constexpr int kCursorY = 265;
constexpr int kNameRightLimit = 579;  // px: letters stop once the name reaches it
constexpr std::int32_t kBlinkMs = 500;

constexpr std::string_view kPickerCycle = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ";

// `c` moved `step` places along the picker's cycle; a character off the cycle counts as a space.
char StepLetter(char c, int step) {
  const auto size = static_cast<int>(kPickerCycle.size());
  const std::size_t found = kPickerCycle.find(c);
  const int at = found == std::string_view::npos ? size - 1 : static_cast<int>(found);
  return kPickerCycle[static_cast<std::size_t>(((at + step) % size + size) % size)];
}

// The keyboard's rule for one more letter; an empty name always takes one (its
// TextEndX is left over from an older text).
bool LetterFits(const world::ScreenState& s) {
  return s.PlayerName.empty() || s.TextEndX < kNameRightLimit - s.CursorSprite->Width;
}

// The same rule for a letter placed right after `before`, measured in the
// name's own font rather than read from the last frame.
bool LetterFitsAfter(world::TWorld& world, std::string_view before) {
  if (before.empty()) return true;
  world::UseBigFont(world);
  return world::MeasureText(world, before, kNameX) <
         kNameRightLimit - world.Screens.CursorSprite->Width;
}

void TypeKey(world::TWorld& world, char typed) {
  world.Services().TypeKey(typed);
}

world::TCaptionSprite* MakeDialog(world::TWorld& world, const char* image) {
  auto* caption =
      new world::TCaptionSprite(&world.MDXSpriteEngine.Engine(), world, world.MDXImageList, image);
  caption->X = kDialogX;
  caption->Y = kDialogY;
  return caption;
}

void ShowMenuBackground(world::TWorld& world) {
  world.Screens.ScrollBackground->Image =
      &world.MDXImageList.Items().ItemByName("MainMenuBackground");
}

}  // namespace

void OpenNameEntry(world::TWorld& world) {
  auto& s = world.Screens;
  s.GameState = world::TGameState::NameEntry;
  ShowMenuBackground(world);
  s.ScreenCaption = MakeDialog(world, "EnterYourName");
  s.CursorSprite = new world::TCaptionSprite(&world.MDXSpriteEngine.Engine(), world,
                                             world.MDXImageList, "Cursor");
  s.CursorSprite->X = kCursorMinX;
  s.CursorSprite->Y = kCursorY;
  s.CursorSprite->SetZ(5);
  s.CursorSprite->Visible = true;
  s.PlayerName = "NONAME";
  s.PadSlotAt = -1;
  PlaceNameCursor(world);
  s.CursorSprite->Y = kCursorY;
  s.CursorBlink = kBlinkMs;
  world.MDXTimer.SetEnabled(true);
}

void NameEntryTick(world::TWorld& world, const world::TickInput& input) {
  auto& s = world.Screens;
  const auto interval = static_cast<std::int32_t>(world.MDXTimer.Interval());
  world::TCaptionSprite& cursor = *s.CursorSprite;
  if (cursor.Visible) {
    s.CursorBlink -= interval;
    if (s.CursorBlink <= 0) {
      cursor.Visible = false;
      s.CursorBlink = kBlinkMs;
    }
  }
  // Also right after hiding: the hidden half starts counting in the same tick.
  if (!cursor.Visible) {
    s.CursorBlink -= interval;
    if (s.CursorBlink <= 0) {
      cursor.Visible = true;
      s.CursorBlink = kBlinkMs;
    }
  }
  world.BeginFrame(input.lagCount, true);
  world::UseBigFont(world);
  world::DrawText(world, s.PlayerName, kNameX, kNameY);
  PlaceNameCursor(world);
  world.EndFrame();
}

void PlaceNameCursor(world::TWorld& world) {
  auto& s = world.Screens;
  world::TCaptionSprite& cursor = *s.CursorSprite;
  if (s.TextEndX > kNameRightLimit - cursor.Width) return;
  cursor.X = s.TextEndX < kCursorMinX ? kCursorMinX : s.TextEndX;
  // An empty name draws nothing, so TextEndX still holds the end of an older text.
  if (s.PlayerName.empty()) cursor.X = kCursorMinX;
}

void NameEntryKeyPress(world::TWorld& world, char key) {
  auto& s = world.Screens;
  if (key == platform::vk::kReturn) {
    StoreResult(world);
    OpenSendPrompt(world);
    return;
  }
  if (key == platform::vk::kBack) {
    if (!s.PlayerName.empty()) s.PlayerName.pop_back();
    return;
  }
  if (key == ' ') {
    // Spaces are taken past the width limit too, by design.
    s.PlayerName += ' ';
    return;
  }
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (upper >= 'A' && upper <= 'Z' && s.TextEndX < kNameRightLimit - s.CursorSprite->Width) {
    s.PlayerName += upper;
  }
}

void NameEntryPad(world::TWorld& world, io::TInputStates pressed) {
  using io::TInputState;
  auto& s = world.Screens;
  if (pressed.Has(TInputState::InputLeft) || pressed.Has(io::kPadB))
    TypeKey(world, platform::vk::kBack);
  if (pressed.Has(TInputState::InputRight) && !s.PlayerName.empty() && LetterFits(s))
    s.PadSlotAt = static_cast<std::int32_t>(s.PlayerName.size());
  const int step =
      (pressed.Has(TInputState::InputUp) ? 1 : 0) - (pressed.Has(TInputState::InputDown) ? 1 : 0);
  if (step != 0) {
    // A slot opened before the name changed by other means is gone with that change.
    const bool newSlot =
        s.PlayerName.empty() || s.PadSlotAt == static_cast<std::int32_t>(s.PlayerName.size());
    const std::string_view before =
        newSlot ? std::string_view(s.PlayerName)
                : std::string_view(s.PlayerName).substr(0, s.PlayerName.size() - 1);
    const char picked = StepLetter(newSlot ? ' ' : s.PlayerName.back(), step);
    // The keyboard's width rule for the picked character's place: a letter only
    // where the name before it ends left of the limit (a space typed past the
    // limit must not become a letter there), a space always.
    if (picked == ' ' || LetterFitsAfter(world, before)) {
      if (newSlot) s.PlayerName += ' ';
      s.PlayerName.back() = picked;
    }
    s.PadSlotAt = -1;
  }
  if (pressed.Has(io::kPadStart) || pressed.Has(io::kPadA)) TypeKey(world, platform::vk::kReturn);
}

void StoreResult(world::TWorld& world) {
  auto& s = world.Screens;
  records::THighScore& staging = world.Records.HighScores[records::kStagingIndex];
  staging.Name = s.PlayerName;
  staging.Score = world.Race.Score;
  records::SortHighScores(world.Records.HighScores);
  delete s.ScreenCaption;
  delete s.CursorSprite;
  s.ScreenCaption = nullptr;
  s.CursorSprite = nullptr;
}

void OpenSendPrompt(world::TWorld& world) {
  auto& s = world.Screens;
  s.GameState = world::TGameState::SendPrompt;
  s.ButtonCount = 2;
  s.FirstButton = 1;
  s.LastButton = 2;
  s.ActiveButton = 1;
  s.ScreenCaption = MakeDialog(world, "SendResults");
  engine::TSprite* root = &world.MDXSpriteEngine.Engine();
  s.Buttons[1] = new TMenuButton(root, world, "OkButton2", "OkButton2", 1, 0, 235, 305);
  s.Buttons[2] = new TMenuButton(root, world, "CancelButton2", "CancelButton2", 1, 0, 405, 305);
  ShowMenuBackground(world);
  world.MDXTimer.SetEnabled(true);
}

void SendPromptTick(world::TWorld& world, const world::TickInput& input) {
  RefreshButtons(world);
  NavigateHorizontal(world, input.states, true);
  world.BeginFrame(input.lagCount, true);
  world.EndFrame();
}

void CloseSendPrompt(world::TWorld& world) {
  auto& s = world.Screens;
  FreeButtons(world, 1, s.ButtonCount);
  s.ButtonCount = 0;
  delete s.ScreenCaption;
  s.ScreenCaption = nullptr;
  world.MDXTimer.SetEnabled(false);
}

void SendPromptClick(world::TWorld& world) {
  const int slot = world.Screens.ActiveButton;
  if (slot != 1 && slot != 2) return;
  if (slot == 1) {
    records::SubmitScore(world.Services().Http(), world.Services().Dialogs(),
                         world.Records.ScoreHost, world.Screens.PlayerName, world.Race.Score,
                         world.Records.Options.Country, world.Records.LastRace);
  }
  CloseSendPrompt(world);
  ReturnToMainMenu(world);
}

const world::StateEntry kNameEntryState = {
    .open = &OpenNameEntry,
    .tick = &NameEntryTick,
    .keysClick = true,
    .keyPress = &NameEntryKeyPress,
    .padPress = &NameEntryPad,
};

const world::StateEntry kSendPromptState = {
    .tick = &SendPromptTick,
    .click = &SendPromptClick,
    .keysClick = true,
};

}  // namespace brakkon::screens
