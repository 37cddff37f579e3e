// The high-score screen: the local table, its clear button and the online table's link.
#include "screens/high_score_screen.h"

#include <string>

#include "records/web_links.h"
#include "screens/main_menu.h"
#include "screens/widgets.h"
#include "world/bitmap_text.h"
#include "world/caption_sprite.h"
#include "world/world.h"

namespace brakkon::screens {
namespace {

// The High Scores entry (slot 3) stays lit while this screen is up, and Esc goes back by it.
constexpr int kOwnMenuSlot = kHighScoresSlot;
constexpr int kClearSlot = 7;
constexpr int kViewOnlineSlot = 8;

// Column x positions for rank, name and score, used by every row.
constexpr int kRankX = 53;    // px
constexpr int kNameX = 126;   // px
constexpr int kScoreX = 377;  // px

}  // namespace

void OpenHighScores(world::TWorld& world) {
  auto& s = world.Screens;
  s.GameState = world::TGameState::HighScores;
  s.ButtonCount = kViewOnlineSlot;
  // Opens with View Online highlighted, not Clear.
  s.ActiveButton = kViewOnlineSlot;
  s.FirstButton = kClearSlot;
  s.LastButton = kViewOnlineSlot;
  // The table is drawn in whatever font is current; it is chosen once here and not again in the
  // tick.
  world::UseMediumActiveFont(world);
  s.ScreenCaption->Visible = false;
  world.MDXTimer.SetEnabled(true);
  engine::TSpriteEngine& root = world.MDXSpriteEngine.Engine();
  s.HighScoreBackground =
      new world::TCaptionSprite(&root, world, world.MDXImageList, "HighScoresBackground");
  s.HighScoreBackground->SetZ(2);
  s.HighScoreBackground->X = 14;
  s.HighScoreBackground->Y = 115;
  s.Buttons[kClearSlot] =
      new TMenuButton(&root, world, "ClearHighScores", "ClearHighScores", 1, 0, 27, 412);
  s.Buttons[kViewOnlineSlot] =
      new TMenuButton(&root, world, "ViewHighScores", "ViewHighScores", 1, 0, 283, 412);
}

void CloseHighScores(world::TWorld& world) {
  auto& s = world.Screens;
  delete s.HighScoreBackground;
  s.HighScoreBackground = nullptr;
  // Frees only slots 7 and 8, so the main menu's buttons stay for the re-entry.
  FreeButtons(world, kClearSlot, kViewOnlineSlot);
  world.MDXTimer.SetEnabled(false);
}

void HighScoreTick(world::TWorld& world, const world::TickInput& input) {
  auto& s = world.Screens;
  RefreshButtons(world);
  NavigateHorizontal(world, input.states, true);
  // Keeps the main menu's High Scores slot lit even while the highlight is on Clear or View
  // Online.
  s.Buttons[kOwnMenuSlot]->Activate();
  const int active = s.ActiveButton;
  // A highlight on any other main-menu slot closes this screen and re-enters the menu without a
  // rebuild.
  if (active != 0 && active != kOwnMenuSlot && active != kClearSlot && active != kViewOnlineSlot) {
    CloseHighScores(world);
    ShowMainMenu(world, false, 0);
  }
  world.BeginFrame(input.lagCount, true);
  // Drawn also in the tick that closed the screen.
  DrawHighScoreTable(world);
  world.EndFrame();
}

void DrawHighScoreTable(world::TWorld& world) {
  // Ranks start at 1, and row n sits at y = 126 + 26n, so row 1 is at 152 and row 3 is at 204.
  for (int n = 1; n <= records::kHighScoreTableSize; ++n) {
    // Rank n reads entry n - 1 of the table.
    const records::THighScore& entry = world.Records.HighScores[n - 1];
    const int y = 126 + 26 * n;
    world::DrawText(world, std::to_string(n), kRankX, y);
    world::DrawText(world, entry.Name, kNameX, y);
    world::DrawText(world, std::to_string(entry.Score), kScoreX, y);
  }
}

void HighScoresClick(world::TWorld& world) {
  switch (world.Screens.ActiveButton) {
    case 0:
      break;
    case kClearSlot:
      // Resets the table in place; the screen stays open and the next tick draws the reset table.
      records::ResetHighScores(world.Records.HighScores);
      break;
    case kViewOnlineSlot:
      // The online table's address is built from ScoreHost; the screen stays open while it is
      // opened.
      world.Services().OpenAddress(records::OnlineTableAddress(world.Records.ScoreHost));
      break;
    default:
      CloseHighScores(world);
      ShowMainMenu(world, false, 0);
      break;
  }
}

const world::StateEntry kHighScoresState = {
    .tick = &HighScoreTick,
    .click = &HighScoresClick,
    .keysClick = true,
    .escSlot = kOwnMenuSlot,
};

}  // namespace brakkon::screens
