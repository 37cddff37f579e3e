// Race set-up: from the chosen car to the first level; and the head-up display
// drawn over every race frame.
#include "race/race_setup.h"

#include <cmath>
#include <string>

#include "race/player_car.h"
#include "race/race_end.h"
#include "race/race_tick.h"
#include "world/bitmap_text.h"
#include "world/scroll_background.h"
#include "world/caption_sprite.h"
#include "world/world.h"

namespace brakkon::race {
namespace {

constexpr double kRoadX = 124;      // px: the road picture starts right of the left panel
constexpr int kNeedlePivotX = 736;  // px: where the needle's pivot sits on the dial
constexpr int kNeedlePivotY = 537;
constexpr double kNeedlePivotFractionX = 20.0 / 23;
constexpr double kNeedlePivotFractionY = 4.0 / 39;
constexpr double kNeedleStepsPerSpeed = 10;  // 256ths of a turn per px per tick
constexpr int kBonusCountX = 764;
constexpr int kBonusCountY = 430;
constexpr int kBigTextY = 250;

world::TCaptionSprite* MakeCaption(world::TWorld& world, const char* image, double x, double y,
                                     int z, bool visible) {
  auto* sprite = new world::TCaptionSprite(&world.MDXSpriteEngine.Engine(), world, world.MDXImageList3, image);
  sprite->X = x;
  sprite->Y = y;
  sprite->SetZ(z);
  sprite->Visible = visible;
  return sprite;
}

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
  return 55 - 10 * n;
}

int NeedleAngle(double speed, std::int32_t jitter) {
  return static_cast<int>(std::trunc(speed * kNeedleStepsPerSpeed)) + jitter;
}

void OpenRace(world::TWorld& world) {
  world::RaceState& race = world.Race;
  auto& screen = world.Screens;
  // A drift (or a bonus) left from the last race ends before this one starts.
  EndBonuses(world);
  screen.GameState = world::TGameState::RaceSetup;
  world.Services().StartMusic();
  screen.ButtonCount = 0;
  world.Services().ShowPointer(false);
  SetRoadGround(world);
  screen.ScrollBackground->X = kRoadX;

  race.LeftPanelSprite = MakeCaption(world, "LeftPanel", 0, 0, 3, true);
  race.RightPanelSprite = MakeCaption(world, "RightPanel", 0, 0, 3, true);
  race.RightPanelSprite->X = 799 - race.RightPanelSprite->Width;
  race.ProgressMarker = MakeCaption(world, "CarSmall", 0, 322, 4, true);
  race.ProgressMarker->X = 734 - race.ProgressMarker->Width / 2.0;
  race.Needle = MakeCaption(world, "Pointer", 0, 533, 4, false);
  race.Needle->X = 740 - race.Needle->Width;
  race.Needle->Visible = true;

  race.NeedleJitterTimer = -1;
  race.NeedleJitter = 0;
  DrawNeedle(world);

  NewGame(world);

  race.GunIcon = MakeCaption(world, "GunSmall", 0, 0, 4, false);
  race.GunIcon->X = 715 - race.GunIcon->Width / 2.0;
  race.GunIcon->Y = 440 - race.GunIcon->Height / 2.0;
  race.TurboIcon = MakeCaption(world, "TurboSmall", 0, 0, 4, false);
  race.TurboIcon->X = 715 - race.TurboIcon->Width / 2.0;
  race.TurboIcon->Y = 440 - race.TurboIcon->Height / 2.0;
  race.NoBonusIcon = MakeCaption(world, "None", 692, 426, 4, false);
  race.DriftIcon = MakeCaption(world, "Drifting", 689, 426, 4, false);

  engine::TSprite* root = &world.MDXSpriteEngine.Engine();
  race.HitSpark = new TExplosion(root, world, "ExplosionMicro", 400, 300);
  race.HitSpark->Visible = false;
  race.CrashBlast = new TExplosion(root, world, "ExplosionBig", 400, 300);
  race.CrashBlast->SetZ(6);
  race.CrashBlast->Visible = false;

  race.SlotUsed.fill(false);
  world.MDXTimer.SetEnabled(true);
  race.RaceRunning = false;
}

void SetRoadGround(world::TWorld& world) {
  world.Screens.ScrollBackground->Image = &world.MDXImageList3.Items().ItemByName("GroundLeft");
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
  DrawPanelNumber(world, race.Level, 90);
  DrawPanelNumber(world, race.Score, 180);
  DrawPanelNumber(world, race.Lives, 360);
  const std::int32_t m = race.TimeLeft / 60;
  const std::int32_t s = race.TimeLeft % 60;
  constexpr int kClockY = 270;
  world::DrawText(world, std::to_string(m / 10), 35, kClockY);
  world::DrawText(world, std::to_string(m % 10), 50, kClockY);
  world::DrawText(world, ":", 65, kClockY);
  world::DrawText(world, std::to_string(s / 10), 75, kClockY);
  world::DrawText(world, std::to_string(s % 10), 90, kClockY);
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

void ShowPause(world::TWorld& world) {
  DrawBig(world, "PAUSE", 392);
}

void ShowFinishPrompt(world::TWorld& world) {
  DrawBig(world, "FINISH RACE? Y/N", 282);
}

void ShowLevelCompleted(world::TWorld& world) {
  DrawBig(world, "LEVEL COMPLETED", 282);
}

void ShowLevelBanner(world::TWorld& world, int level) {
  DrawBig(world, "LEVEL " + std::to_string(level), 392);
}

namespace {

// Race set-up runs inside one click handler with the timer stopped; should a
// tick ever arrive meanwhile, it only moves and draws the sprites.
void RaceSetupTick(world::TWorld& world, const world::TickInput& input) {
  world.BeginFrame(input.lagCount, true);
  world.EndFrame();
}

}  // namespace

const world::StateEntry kRaceSetupState = {
    .tick = &RaceSetupTick,
};

}  // namespace brakkon::race
