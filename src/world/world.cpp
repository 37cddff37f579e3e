// The world's components and its frame cycle.
#include "world/world.h"

#include "platform/platform.h"

namespace brakkon::world {

TWorld::TWorld(platform::IPlatform& platform, IServices& services)
    : MDXDraw(platform.Video()),
      MDXTimer(platform.Clock()),
      MDXInput(platform.Input(), platform.Video()),
      MDXSound(platform.Audio()),
      services_(services) {
  MDXImageList.SetDXDraw(&MDXDraw);
  MDXImageList3.SetDXDraw(&MDXDraw);
  MDXSpriteEngine.SetDXDraw(&MDXDraw);
  MDXWaveList.SetDXSound(&MDXSound);
}

void TWorld::BeginFrame(int moveAmount, bool doMove) {
  // Written down and done at EndFrame, unless it is the frame on the screen already.
  MDXDraw.Surface().BeginJournal();
  MDXDraw.Surface().Fill(0);
  if (doMove) MDXSpriteEngine.Move(moveAmount);
  MDXSpriteEngine.Draw();
}

void TWorld::EndFrame() {
  MDXDraw.Surface().Canvas().Release();
  if (MDXDraw.Surface().EndJournal()) {
    MDXDraw.Flip();
  } else {
    MDXDraw.FlipUnchanged();
  }
  if (!firstFrameShown_) {
    firstFrameShown_ = true;
    services_.FirstFrameShown();
  }
}

}  // namespace brakkon::world
