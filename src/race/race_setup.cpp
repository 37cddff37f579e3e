// Race set-up: from the chosen car to the first level.
#include "race/race_setup.h"

#include "race/hud.h"
#include "race/player_car.h"
#include "race/race_end.h"
#include "race/race_tick.h"
#include "world/caption_sprite.h"
#include "world/scroll_background.h"
#include "world/world.h"

namespace brakkon::race {
namespace {

constexpr double kRoadX = 124;  // px: the road picture starts right of the left panel

world::TCaptionSprite* MakeCaption(world::TWorld& world, const char* image, double x, double y,
                                   int z, bool visible) {
  auto* sprite =
      new world::TCaptionSprite(&world.MDXSpriteEngine.Engine(), world, world.MDXImageList3, image);
  sprite->X = x;
  sprite->Y = y;
  sprite->SetZ(z);
  sprite->Visible = visible;
  return sprite;
}

}  // namespace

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
