// The high-score screen (the table, clear, view online), shown beside the main
// menu in slots 7 and 8.
#pragma once

#include "world/state_entry.h"

namespace brakkon::world {
class TWorld;
}

namespace brakkon::screens {

// Builds the screen's sprites and buttons, selects the table's font, sets the
// game state and enables the timer.
void OpenHighScores(world::TWorld& world);
// One frame of the screen; closes it when the highlight reaches another main-menu slot.
void HighScoreTick(world::TWorld& world, const world::TickInput& input);
// The ten table rows in the current font; call between BeginFrame and EndFrame.
void DrawHighScoreTable(world::TWorld& world);
// Frees exactly the sprites OpenHighScores made and disables the timer.
void CloseHighScores(world::TWorld& world);
// What a click (or a key acting as one) does on the highlighted button while the
// screen is up; the press sound has already been played.
void HighScoresClick(world::TWorld& world);

// The high-score screen; Esc goes back by its own main-menu slot.
extern const world::StateEntry kHighScoresState;

}  // namespace brakkon::screens
