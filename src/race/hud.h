// The head-up display drawn over every race frame.
#pragma once

#include <cstdint>

namespace brakkon::world {
class TWorld;
}

namespace brakkon::race {

// Where a number of the left panel starts: one or two digits at x 55, each
// further digit (up to five) 10 px further left.
int PanelNumberX(std::int32_t value);
// The speedometer needle's angle in 256ths of a turn.
int NeedleAngle(double speed, std::int32_t jitter);

// After each draw pass of a race tick: the needle, the numbers, the bonus panel.
void DrawHud(world::TWorld& world);
void DrawNeedle(world::TWorld& world);
void DrawRaceNumbers(world::TWorld& world);
void DrawBonusPanel(world::TWorld& world);

// Big centred texts drawn onto the frame before it is presented.
void ShowPause(world::TWorld& world);
void ShowFinishPrompt(world::TWorld& world);
void ShowLevelCompleted(world::TWorld& world);
void ShowLevelBanner(world::TWorld& world, int level);

}  // namespace brakkon::race
