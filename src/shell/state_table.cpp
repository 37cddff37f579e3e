// The game states and the screens and race parts that carry them out.
#include "shell/state_table.h"

#include <array>
#include <cstdint>

#include "race/race_setup.h"
#include "race/race_tick.h"
#include "screens/car_select_screen.h"
#include "screens/help_screen.h"
#include "screens/high_score_screen.h"
#include "screens/main_menu.h"
#include "screens/name_entry.h"
#include "screens/options_screen.h"

namespace brakkon::shell {
namespace {

using world::TGameState;

constexpr std::size_t kStateCount = 72;  // states run from 0 to 71
// A value-initialised entry, handed out for every state with no screen and every number out of
// range.
const world::StateEntry kNothing{};

// Every slot first points at kNothing, so no lookup meets a null pointer; then the nine known
// states get their entries.
std::array<const world::StateEntry*, kStateCount> MakeTable() {
  std::array<const world::StateEntry*, kStateCount> table{};
  table.fill(&kNothing);
  const auto at = [&table](TGameState state) -> const world::StateEntry*& {
    return table[static_cast<std::size_t>(state)];
  };
  at(TGameState::MainMenu) = &screens::kMainMenuState;
  at(TGameState::Race) = &race::kRaceState;
  at(TGameState::Options) = &screens::kOptionsState;
  at(TGameState::HighScores) = &screens::kHighScoresState;
  at(TGameState::Help) = &screens::kHelpState;
  at(TGameState::SendPrompt) = &screens::kSendPromptState;
  at(TGameState::CarSelect) = &screens::kCarSelectState;
  at(TGameState::RaceSetup) = &race::kRaceSetupState;
  at(TGameState::NameEntry) = &screens::kNameEntryState;
  return table;
}

}  // namespace

const world::StateEntry& EntryFor(TGameState state) {
  // Built once, on the first call.
  static const std::array<const world::StateEntry*, kStateCount> table = MakeTable();
  // Widening to int64 lets a negative state number fail the range check instead of wrapping as a
  // size_t.
  const auto index = static_cast<std::int64_t>(state);
  if (index < 0 || index >= static_cast<std::int64_t>(kStateCount)) return kNothing;
  return *table[static_cast<std::size_t>(index)];
}

}  // namespace brakkon::shell
