// The game's world: the engine's components and every state the screens and
// the race share, owned by the main window for the whole run. Screens and
// race reach the rest of the program only through its services.
#pragma once

#include "engine/dx_timer.h"
#include "engine/dxdraw.h"
#include "engine/picture_collection.h"
#include "engine/sprite_engine.h"
#include "io/dx_input.h"
#include "io/dx_sound.h"
#include "records/records_state.h"
#include "world/bitmap_text.h"
#include "world/game_state.h"
#include "world/race_state.h"
#include "world/random.h"
#include "world/services.h"

namespace brakkon::platform {
class IPlatform;
}

namespace brakkon::world {

class TWorld {
 public:
  TWorld(platform::IPlatform& platform, IServices& services);
  TWorld(const TWorld&) = delete;
  TWorld& operator=(const TWorld&) = delete;

  IServices& Services() { return services_; }

  // The two halves of every frame: the sprites moved and drawn, then (after
  // whatever the state draws over them) the frame presented.
  void BeginFrame(int moveAmount, bool doMove);
  void EndFrame();

  // Components, by their world names.
  engine::TDXDraw MDXDraw;
  engine::TDXImageList MDXImageList;   // menu and screen pictures
  engine::TDXImageList MDXImageList3;  // race pictures
  engine::TDXTimer MDXTimer;
  engine::TDXSpriteEngine MDXSpriteEngine;
  io::TDXInput MDXInput;
  io::TDXSound MDXSound;        // the sound device
  io::TDXWaveList MDXWaveList;  // the sound effects, played on MDXSound

  // The game's state.
  ScreenState Screens;
  records::RecordsState Records;  // Options, HighScores
  RaceState Race;
  TRandom Random;
  FontTables FontAdvances;

 private:
  IServices& services_;
  bool firstFrameShown_ = false;
};

}  // namespace brakkon::world
