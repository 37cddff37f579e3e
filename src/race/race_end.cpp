// Crashes, game over and the end of a race.
#include "race/race_end.h"

#include <cmath>

#include "race/player_car.h"
#include "race/race_tick.h"
#include "records/high_scores.h"
#include "world/caption_sprite.h"
#include "world/scroll_background.h"
#include "world/world.h"

namespace brakkon::race {
namespace {

// Converted to patterns per tick in CrashCar; a 20 ms tick gives 0.4.
constexpr double kCrashBlastRate = 20;  // patterns per second
constexpr double kCrashStopTime = 2;    // s
constexpr std::int32_t kMessageMs = 2000;

// delete on null does nothing, so freeing an already freed field again is harmless.
template <typename Sprite>
void Free(Sprite*& sprite) {
  delete sprite;
  sprite = nullptr;
}

}  // namespace

// AnimRate 0 holds the blast on its first pattern; looping lets TrackCrashBlast count a second
// play.
TExplosion::TExplosion(engine::TSprite* parent, world::TWorld& world, std::string_view imageName,
                       double x, double y)
    : engine::TImageSprite(parent) {
  Image = &world.MDXImageList3.Items().ItemByName(imageName);
  Width = Image->Width();
  Height = Image->Height();
  X = x;
  Y = y;
  SetZ(4);
  Visible = false;
  LastFrame = 0;
  FrameChanges = 0;
  AnimPosition = 0;
  AnimFrames = Image->PatternCount();
  AnimLoop = true;
  AnimRate = 0;
}

void CrashCar(world::TWorld& world) {
  world::RaceState& race = world.Race;
  // With no lives left nothing happens, so Lives never goes below 0 here.
  if (race.Lives <= 0) return;
  --race.Lives;
  race.ScrollSpeed = 0;
  TMyCarSprite& car = *race.CarSprite;
  car.Active = false;
  car.TargetSpeed = 0;
  car.LatState = TLatState::kFree;
  // The pedals stay dead while DriftTime runs, and kFree lets it count down.
  car.DriftTime = kCrashStopTime;
  car.BonusCount = 0;
  race.Crashed = true;
  TExplosion& blast = *race.CrashBlast;
  blast.Visible = true;
  blast.AnimFrames = blast.Image->PatternCount();
  blast.AnimPosition = 0;
  blast.AnimRate = world.MDXTimer.Interval() / 1000.0 * kCrashBlastRate;
  blast.X = car.X;
  blast.Y = car.Y;
}

void TrackCrashBlast(world::TWorld& world) {
  world::RaceState& race = world.Race;
  TExplosion& e = *race.CrashBlast;
  const TMyCarSprite& c = *race.CarSprite;
  // Each change of the whole frame counts, including the wrap back to 0; with 8 patterns the
  // second play starts at 8 changes and the car is restored at 16.
  const auto frame = static_cast<std::int32_t>(std::trunc(e.AnimPosition));
  if (frame != e.LastFrame) {
    e.LastFrame = frame;
    ++e.FrameChanges;
  }
  if (e.FrameChanges == 0) e.Y = c.Y;
  // The second play of the looping blast sits a quarter of its height lower.
  if (e.FrameChanges == e.AnimFrames) e.Y = c.Y + e.Height / 4.0;
  // A hidden blast has rate 0 and never changes frame, so only a live crash restores the car.
  if (e.Visible && e.FrameChanges == 2 * e.AnimFrames) CarRestore(world);
}

void CarRestore(world::TWorld& world) {
  // On game over the car stays wrecked and inactive.
  if (GameOverCheck(world)) return;
  world::RaceState& race = world.Race;
  TMyCarSprite& car = *race.CarSprite;
  car.Image = &world.MDXImageList3.Items().ItemByName(CarImageName(race.CarModel));
  car.AnimPosition = 0;
  car.AnimRate = 0;
  car.Active = true;
  car.SetZ(4);
  race.Crashed = false;
  race.CrashSlot = 0;
  // The blast counters are zeroed so the next crash counts its plays from the start.
  TExplosion& blast = *race.CrashBlast;
  blast.Visible = false;
  blast.AnimPosition = 0;
  blast.AnimRate = 0;
  blast.FrameChanges = 0;
  blast.LastFrame = 0;
}

bool GameOverCheck(world::TWorld& world) {
  world::RaceState& race = world.Race;
  // Lives reaches exactly 0 because CrashCar never takes a life at 0.
  if (race.Lives != 0) return false;
  ShowRaceMessage(world, "GameOverNB");
  race.GameOverPending = true;
  race.GameOverTimer = kMessageMs;
  // Stopping the race also stops DriveByPlayer from reading the keys.
  race.RaceRunning = false;
  return true;
}

void ShowRaceMessage(world::TWorld& world, std::string_view image) {
  world::RaceState& race = world.Race;
  world.Services().PlaySound("GameOver", false);
  // The previous caption is freed first, so only one message is ever up.
  Free(race.MessageCaption);
  race.MessageCaption =
      new world::TCaptionSprite(&world.MDXSpriteEngine.Engine(), world, world.MDXImageList3, image);
  race.MessageCaption->X = 200;
  race.MessageCaption->Y = 220;
  race.MessageCaption->SetZ(6);
}

void FreeRaceMessage(world::TWorld& world) {
  Free(world.Race.MessageCaption);
}

void RaceTeardown(world::TWorld& world) {
  world::RaceState& race = world.Race;
  world.Services().StopSound("Engine");
  // The gun's sound loops until the trigger is seen released, which no tick
  // will do once the race is gone.
  world.Services().StopSound("Shot");
  world.Services().StopMusic();
  world.Services().ShowPointer(true);
  world.MDXTimer.SetEnabled(false);
  world.Screens.ScrollBackground->X = 0;
  world.Screens.ScrollBackground->Y = 0;
  race.RaceRunning = false;
  FreeRoadObjects(world);
  // Bonuses end before the car is freed because EndBonuses writes to the car.
  if (race.GunActive || race.TurboActive) EndBonuses(world);
  Free(race.CarSprite);
  Free(race.LeftPanelSprite);
  Free(race.RightPanelSprite);
  Free(race.ProgressMarker);
  Free(race.Needle);
  Free(race.GunIcon);
  Free(race.TurboIcon);
  Free(race.NoBonusIcon);
  Free(race.DriftIcon);
  Free(race.HitSpark);
  Free(race.CrashBlast);
  Free(race.MessageCaption);
  // Pending flags and speed are cleared so the next race starts from rest.
  race.TimeOverPending = false;
  race.GameOverPending = false;
  race.ScrollSpeed = 0;
}

void EndRace(world::TWorld& world) {
  RaceTeardown(world);
  // Teardown leaves Score untouched, so the qualifying check still sees the race's score.
  if (records::ScoreQualifies(world.Records.HighScores, world.Race.Score)) {
    world.Services().EnterState(world::TGameState::NameEntry);
  } else {
    world.Services().EnterState(world::TGameState::MainMenu);
  }
}

}  // namespace brakkon::race
