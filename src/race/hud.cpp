// The head-up display: the panels' numbers, the speedometer's needle, the
// bonus panel and the big texts drawn over a race frame.
#include "race/hud.h"

#include <cmath>
#include <string>

#include "race/player_car.h"
#include "world/bitmap_text.h"
#include "world/caption_sprite.h"
#include "world/world.h"

namespace brakkon::race {
namespace {

constexpr int kNeedlePivotX = 736;  // px: where the needle's pivot sits on the dial
constexpr int kNeedlePivotY = 537;
constexpr double kNeedlePivotFractionX = 20.0 / 23;
constexpr double kNeedlePivotFractionY = 4.0 / 39;
constexpr double kNeedleStepsPerSpeed = 10;  // 256ths of a turn per px per tick
constexpr int kBonusCountX = 764;
constexpr int kBonusCountY = 430;
constexpr int kBigTextY = 250;
constexpr int kPanelDigitsX = 55;    // px: where a number of up to two digits starts
constexpr int kPanelDigitStep = 10;  // px further left per further digit
constexpr int kLevelY = 90;          // px: the left panel's rows
constexpr int kScoreY = 180;
constexpr int kClockY = 270;
constexpr int kLivesY = 360;
// px: the clock's minute digits, colon and second digits on the left panel
constexpr int kClockMinuteTensX = 35;
constexpr int kClockMinuteUnitsX = 50;
constexpr int kClockColonX = 65;
constexpr int kClockSecondTensX = 75;
constexpr int kClockSecondUnitsX = 90;
constexpr int kWideTextX = 282;    // px: where the long big texts start
constexpr int kNarrowTextX = 392;  // px: where the short ones start

void DrawPanelNumber(world::TWorld& world, std::int32_t value, int y) {
  world::DrawText(world, std::to_string(value), PanelNumberX(value), y);
}

void DrawBig(world::TWorld& world, const std::string& text, int x) {
  world::UseBigFont(world);
  world::DrawText(world, text, x, kBigTextY);
}

}  // namespace

int PanelNumberX(std::int32_t value) {
  const int n = (value > 99 ? 1 : 0) + (value > 999 ? 1 : 0) + (value > 9999 ? 1 : 0);
  return kPanelDigitsX - kPanelDigitStep * n;
}

int NeedleAngle(double speed, std::int32_t jitter) {
  return static_cast<int>(std::trunc(speed * kNeedleStepsPerSpeed)) + jitter;
}

void DrawNeedle(world::TWorld& world) {
  world::RaceState& race = world.Race;
  const int interval = static_cast<int>(world.MDXTimer.Interval());
  if (race.NeedleJitterTimer > 0) {
    race.NeedleJitterTimer -= interval;
  } else {
    race.NeedleJitterTimer = interval;
    // The cycle 1, -1, 0: each value held for two calls.
    race.NeedleJitter = race.NeedleJitter > 0 ? -1 : race.NeedleJitter + 1;
  }
  const world::TCaptionSprite& needle = *race.Needle;
  const int angle = NeedleAngle(race.ScrollSpeed, race.NeedleJitter);
  needle.Image->DrawRotated(world.MDXDraw.Surface(), kNeedlePivotX, kNeedlePivotY, needle.Width,
                            needle.Height, 0, kNeedlePivotFractionX, kNeedlePivotFractionY, angle);
}

void DrawRaceNumbers(world::TWorld& world) {
  const world::RaceState& race = world.Race;
  world::UseSmallFont(world);
  DrawPanelNumber(world, race.Level, kLevelY);
  DrawPanelNumber(world, race.Score, kScoreY);
  DrawPanelNumber(world, race.Lives, kLivesY);
  const std::int32_t m = race.TimeLeft / 60;
  const std::int32_t s = race.TimeLeft % 60;
  world::DrawText(world, std::to_string(m / 10), kClockMinuteTensX, kClockY);
  world::DrawText(world, std::to_string(m % 10), kClockMinuteUnitsX, kClockY);
  world::DrawText(world, ":", kClockColonX, kClockY);
  world::DrawText(world, std::to_string(s / 10), kClockSecondTensX, kClockY);
  world::DrawText(world, std::to_string(s % 10), kClockSecondUnitsX, kClockY);
}

void DrawBonusPanel(world::TWorld& world) {
  world::RaceState& race = world.Race;
  if (race.DriftActive) {
    race.GunIcon->Visible = false;
    race.TurboIcon->Visible = false;
    race.NoBonusIcon->Visible = false;
    race.DriftIcon->Visible = true;
    const double drift = race.CarSprite->DriftTime;
    world::DrawText(world, std::to_string(static_cast<int>(std::trunc(drift))), kBonusCountX,
                    kBonusCountY);
    if (drift == 0) race.DriftActive = false;
    return;
  }
  race.GunIcon->Visible = race.GunActive;
  race.TurboIcon->Visible = race.TurboActive;
  if (!race.GunActive && !race.TurboActive) {
    world::UseSmallFont(world);
    race.NoBonusIcon->Visible = true;
    race.DriftIcon->Visible = false;
  } else {
    race.NoBonusIcon->Visible = false;
    race.DriftIcon->Visible = false;
    world::DrawText(world, std::to_string(race.CarSprite->BonusCount), kBonusCountX, kBonusCountY);
  }
}

void DrawHud(world::TWorld& world) {
  DrawNeedle(world);
  DrawRaceNumbers(world);
  DrawBonusPanel(world);
}

void ShowPause(world::TWorld& world) {
  DrawBig(world, "PAUSE", kNarrowTextX);
}

void ShowFinishPrompt(world::TWorld& world) {
  DrawBig(world, "FINISH RACE? Y/N", kWideTextX);
}

void ShowLevelCompleted(world::TWorld& world) {
  DrawBig(world, "LEVEL COMPLETED", kWideTextX);
}

void ShowLevelBanner(world::TWorld& world, int level) {
  DrawBig(world, "LEVEL " + std::to_string(level), kNarrowTextX);
}

}  // namespace brakkon::race
