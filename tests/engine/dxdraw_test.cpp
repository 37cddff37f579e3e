// The display: option rules, notification order, presentation and failures.
#include "engine/dxdraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "platform/headless/headless_platform.h"

namespace brakkon::engine {
namespace {

// The option set the game's window asks for; the tests below show which of these the display keeps
// as NowOptions.
constexpr TDXDrawOptions kFormOptions =
    doAllowReboot | doWaitVBlank | doCenter | doFlip | doDirectX7Mode | doHardware | doSelectDriver;

// Windowed, only doWaitVBlank and doCenter survive; full screen also keeps doAllowReboot and
// doFlip; in the last set doDirectX7Mode stays beside do3D while doFlip and doRetainedMode drop.
TEST(DXDrawOptions, EffectiveSetsOfTheGame) {
  platform::HeadlessVideo video;
  TDXDraw draw(video);
  draw.SetOptions(kFormOptions);
  EXPECT_EQ(draw.NowOptions(), doWaitVBlank | doCenter);
  draw.SetOptions(kFormOptions | doFullScreen);
  EXPECT_EQ(draw.NowOptions(), doFullScreen | doAllowReboot | doWaitVBlank | doCenter | doFlip);
  draw.SetOptions(doFullScreen | doFlip | doSystemMemory | do3D | doDirectX7Mode | doRetainedMode);
  EXPECT_EQ(draw.NowOptions(), doFullScreen | doSystemMemory | do3D | doDirectX7Mode);
}

// While initialised, doStretch takes effect at once but doFullScreen waits for the next
// Initialize, which is what switches the video mode.
TEST(DXDrawOptions, WhileInitialisedOnlyPresentationOptionsApplyAtOnce) {
  platform::HeadlessVideo video;
  TDXDraw draw(video);
  draw.SetOptions(kFormOptions);
  draw.Initialize();
  draw.SetOptions(kFormOptions | doFullScreen | doStretch);
  EXPECT_EQ(draw.NowOptions(), doWaitVBlank | doCenter | doStretch);
  EXPECT_FALSE(video.FullScreen());
  draw.Initialize();
  EXPECT_TRUE(video.FullScreen());
  EXPECT_TRUE(draw.NowOptions() & doFullScreen);
}

// A Flip before Initialize or after Finalize presents nothing and is not counted in FrameCount;
// the back surface is 800 by 600, and its fill shows in the platform's frame.
TEST(DXDrawCycle, NotifiesInOrderAndFlipsOnlyWhileInitialised) {
  std::vector<std::string> log;  // outlives the display, which notifies as it goes
  platform::HeadlessVideo video;
  TDXDraw draw(video);
  const int id = draw.RegisterNotifyEvent([&](TDXDraw&, TDXDrawNotifyType t) {
    log.push_back("n" + std::to_string(static_cast<int>(t)));
  });
  draw.OnInitialize = [&] { log.push_back("OnInitialize"); };
  draw.OnFinalize = [&] { log.push_back("OnFinalize"); };

  draw.Flip();
  EXPECT_EQ(video.presentCount(), 0);
  draw.Initialize();
  EXPECT_TRUE(draw.Initialized());
  EXPECT_EQ(draw.Surface().Width(), 800);
  EXPECT_EQ(draw.Surface().Height(), 600);
  draw.Surface().Fill(0xF800);
  draw.Flip();
  EXPECT_EQ(video.presentCount(), 1);
  EXPECT_EQ(video.FramePixel(799, 599), 0xF800);
  draw.Finalize();
  draw.Flip();
  EXPECT_EQ(video.presentCount(), 1);
  EXPECT_EQ(draw.FrameCount(), 1u);

  // initialising, size set, initialised, OnInitialize, surface initialised, restore;
  // the flip; then surface finalising, OnFinalize, finalising.
  EXPECT_EQ(log, (std::vector<std::string>{"n1", "n7", "n2", "OnInitialize", "n3", "n6", "n8", "n5",
                                           "OnFinalize", "n4"}));
  // Once unregistered, the listener hears nothing further, while OnInitialize still runs.
  draw.UnRegisterNotifyEvent(id);
  log.clear();
  draw.Initialize();
  EXPECT_EQ(log, (std::vector<std::string>{"OnInitialize"}));
}

// A mode switch that fails raises its error before OnInitialize and leaves Initialized false.
TEST(DXDrawCycle, FullScreenNotAvailableLeavesTheDisplayFinalised) {
  platform::HeadlessVideo video;
  video.fullScreenAvailable = false;
  TDXDraw draw(video);
  draw.SetOptions(kFormOptions | doFullScreen);
  bool initialised = false;
  draw.OnInitialize = [&] { initialised = true; };
  try {
    draw.Initialize();
    FAIL() << "no error";
  } catch (const EDXDrawError& e) {
    EXPECT_STREQ(e.what(), "Display mode cannot be changed (800x600 16bit)");
  }
  EXPECT_FALSE(draw.Initialized());
  EXPECT_FALSE(initialised);
}

TEST(DXDrawCycle, NoWindowIsAPrimarySurfaceError) {
  platform::HeadlessVideo video;
  video.canOpen = false;
  TDXDraw draw(video);
  EXPECT_THROW(
      {
        try {
          draw.Initialize();
        } catch (const EDXDrawError& e) {
          EXPECT_STREQ(e.what(), "Primary Surface cannot be made");
          // Rethrown after the message check so that EXPECT_THROW still sees the exception type.
          throw;
        }
      },
      EDXDrawError);
}

// A failure after the surfaces exist (a listener, OnInitialize) is passed on,
// but every later step still runs and the display keeps presenting frames.
TEST(DXDrawCycle, AFailingStepAfterTheSurfacesExistLeavesAWorkingDisplay) {
  // For each of these notifications, a listener that throws makes Initialize throw, yet the
  // display ends up initialised, the restore notification is still the last one heard, and the
  // next Flip presents.
  for (const TDXDrawNotifyType failing :
       {TDXDrawNotifyType::dxntSetSurfaceSize, TDXDrawNotifyType::dxntInitialize,
        TDXDrawNotifyType::dxntInitializeSurface, TDXDrawNotifyType::dxntRestore}) {
    SCOPED_TRACE(static_cast<int>(failing));
    std::vector<TDXDrawNotifyType> heard;
    platform::HeadlessVideo video;
    TDXDraw draw(video);
    draw.RegisterNotifyEvent([&](TDXDraw&, TDXDrawNotifyType t) {
      heard.push_back(t);
      if (t == failing) throw EDXDrawError("listener failed");
    });
    EXPECT_THROW(draw.Initialize(), EDXDrawError);
    EXPECT_TRUE(draw.Initialized());
    EXPECT_EQ(heard.back(), TDXDrawNotifyType::dxntRestore) << "the restore still ran";
    draw.Surface().Fill(0x07E0);
    draw.Flip();
    EXPECT_EQ(video.presentCount(), 1);
  }
  // A throwing OnInitialize is handled the same way: Initialize throws, and Flip still presents.
  platform::HeadlessVideo video;
  TDXDraw draw(video);
  draw.OnInitialize = [] { throw EDXDrawError("handler failed"); };
  EXPECT_THROW(draw.Initialize(), EDXDrawError);
  draw.Flip();
  EXPECT_EQ(video.presentCount(), 1);
}

// In full screen, a Flip while the window is inactive presents nothing.
TEST(DXDrawCycle, FullScreenFlipWaitsForTheActiveWindow) {
  platform::HeadlessVideo video;
  TDXDraw draw(video);
  draw.SetOptions(kFormOptions | doFullScreen);
  draw.Initialize();
  video.SetActive(false);
  draw.Flip();
  EXPECT_EQ(video.presentCount(), 0);
  video.SetActive(true);
  draw.Flip();
  EXPECT_EQ(video.presentCount(), 1);
}

// Each frame is presented whole, in part or as unchanged only over the picture the
// platform was last given: a frame it never got (a full-screen flip while another
// program was in front) is given whole when next presented.
TEST(DXDrawCycle, AFrameIsPresentedInPartOnlyOverTheOneThePlatformWasGiven) {
  // Records which of the three present calls each flip makes, then forwards it to the headless
  // video.
  struct Recording : platform::HeadlessVideo {
    std::vector<std::string> calls;
    void Present(const std::uint16_t* p, int w, int h, int pitch) override {
      calls.emplace_back("whole");
      HeadlessVideo::Present(p, w, h, pitch);
    }
    void PresentChanged(const std::uint16_t* p, int w, int h, int pitch,
                        std::span<const platform::PictureRect> changed) override {
      calls.push_back("part " + std::to_string(changed.size()));
      HeadlessVideo::PresentChanged(p, w, h, pitch, changed);
    }
    void PresentUnchanged(const std::uint16_t* p, int w, int h, int pitch) override {
      calls.emplace_back("unchanged");
      HeadlessVideo::PresentUnchanged(p, w, h, pitch);
    }
  } video;
  TDXDraw draw(video);
  draw.SetOptions(kFormOptions | doFullScreen);
  draw.Initialize();
  TDirectDrawSurface sprite(4, 4);
  sprite.Fill(0xFFFF);
  // One frame as the game builds it: the journal tells whether the back surface differs from the
  // last frame, which chooses Flip or FlipUnchanged.
  const auto frame = [&](int x) {
    TDirectDrawSurface& back = draw.Surface();
    back.BeginJournal();
    back.Fill(0);
    back.Draw(x, 10, sprite.ClientRect(), &sprite, false);
    if (back.EndJournal()) {
      draw.Flip();
    } else {
      draw.FlipUnchanged();
    }
  };
  // Traced: the first frame is whole, the move to 20 is one changed part, and the repeat is
  // unchanged; the inactive frame at 30 never reaches the platform, so the repeat at 30, though
  // unchanged, is given whole; the move to 40 is one part again.
  frame(10);
  frame(20);
  frame(20);
  video.SetActive(false);
  frame(30);
  video.SetActive(true);
  frame(30);
  frame(40);
  EXPECT_EQ(video.calls,
            (std::vector<std::string>{"whole", "part 1", "unchanged", "whole", "part 1"}));
  // The platform's picture shows the sprite at 40 only, so the frame at 30 was replaced
  // everywhere.
  EXPECT_EQ(video.FramePixel(40, 10), 0xFFFF);
  EXPECT_EQ(video.FramePixel(30, 10), 0);
}

}  // namespace
}  // namespace brakkon::engine
