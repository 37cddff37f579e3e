// The display's initialise/finalise cycle, option rules and presentation.
#include "engine/dxdraw.h"

#include <fmt/printf.h>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "engine/errors.h"
#include "platform/platform.h"

namespace brakkon::engine {

TDXDraw::TDXDraw(platform::IVideo& video) : video_(video) {}

TDXDraw::~TDXDraw() {
  // Listeners drop their reference first, then the surfaces go.
  Notify(TDXDrawNotifyType::dxntDestroying);
  try {
    Finalize();
  } catch (...) {
    // A destructor cannot report; the display is gone either way.
  }
}

void TDXDraw::SetOptions(TDXDrawOptions options) {
  options_ = options;
  if (!initialized_) {
    ApplyOptions();
    return;
  }
  constexpr TDXDrawOptions kImmediate = doWaitVBlank | doStretch | doCenter;
  nowOptions_ = static_cast<TDXDrawOptions>((nowOptions_ & ~kImmediate) | (options & kImmediate));
  if (!(nowOptions_ & do3D))
    nowOptions_ &=
        static_cast<TDXDrawOptions>(~(doRetainedMode | doHardware | doSelectDriver | doZBuffer));
}

void TDXDraw::ApplyOptions() {
  TDXDrawOptions now = options_;
  if (!(now & doFullScreen))
    now &= ~(doNoWindowChange | doAllowReboot | doAllowPalette256 | doFlip);
  if (!(now & do3D))
    now &= ~(doDirectX7Mode | doRetainedMode | doHardware | doSelectDriver | doZBuffer);
  if (now & doSystemMemory) now &= ~doFlip;
  if (now & doDirectX7Mode) now &= ~doRetainedMode;
  now &= ~doHardware;
  nowOptions_ = static_cast<TDXDrawOptions>(now);
}

int TDXDraw::RegisterNotifyEvent(TDXDrawListener listener) {
  return listeners_.Register(std::move(listener));
}

void TDXDraw::UnRegisterNotifyEvent(int id) {
  listeners_.Unregister(id);
}

void TDXDraw::Notify(TDXDrawNotifyType type) {
  listeners_.Notify(*this, type);
}

namespace {

// Runs every step of a sequence that must finish whatever one step throws,
// keeping the first error to pass on at the end.
class FirstError {
 public:
  template <typename Step>
  void Run(Step&& step) {
    try {
      step();
    } catch (...) {
      if (!first_) first_ = std::current_exception();
    }
  }
  void Rethrow() const {
    if (first_) std::rethrow_exception(first_);
  }

 private:
  std::exception_ptr first_;
};

}  // namespace

void TDXDraw::Initialize() {
  Finalize();
  busy_ = true;
  try {
    Notify(TDXDrawNotifyType::dxntInitializing);
    std::string reason;
    if (!video_.OpenWindow("Brakkon", kDisplayWidth, kDisplayHeight, reason))
      throw EDXDrawError(fmt::sprintf("%s cannot be made", "Primary Surface"));
    const bool fullScreen = (nowOptions_ & doFullScreen) != 0;
    if (!video_.SetFullScreen(fullScreen)) {
      if (fullScreen) {
        throw EDXDrawError(fmt::sprintf("Display mode cannot be changed (%dx%d %dbit)",
                                        kDisplayWidth, kDisplayHeight, kDisplayBitCount));
      }
      throw EDXDrawError(fmt::sprintf("%s cannot be made", "Primary Surface"));
    }
    surfaceWidth_ = kDisplayWidth;
    surfaceHeight_ = kDisplayHeight;
    surface_.SetSize(surfaceWidth_, surfaceHeight_);
    initialized_ = true;
  } catch (...) {
    // Nobody was told of an initialised display yet, so there is nothing to notify.
    surface_.SetSize(0, 0);
    initialized_ = false;
    ApplyOptions();
    busy_ = false;
    throw;
  }

  // The display is up from here on. A listener or handler that fails must not
  // keep the later ones from hearing of it, nor leave the display busy, which
  // would make every later Flip and Restore do nothing; the first error is
  // passed on once the display is whole.
  FirstError error;
  error.Run([&] { Notify(TDXDrawNotifyType::dxntSetSurfaceSize); });
  error.Run([&] { Notify(TDXDrawNotifyType::dxntInitialize); });
  calledOnInitialize_ = true;
  error.Run([&] {
    if (OnInitialize) OnInitialize();
  });
  calledSurfaceInitialize_ = true;
  error.Run([&] { Notify(TDXDrawNotifyType::dxntInitializeSurface); });
  busy_ = false;
  error.Run([&] { Restore(); });
  error.Rethrow();
}

void TDXDraw::Restore() {
  if (!initialized_ || busy_) return;
  busy_ = true;
  try {
    Notify(TDXDrawNotifyType::dxntRestore);
  } catch (...) {
    busy_ = false;
    throw;
  }
  busy_ = false;
}

void TDXDraw::Finalize() {
  if (!initialized_) return;
  busy_ = true;
  FirstError error;
  calledSurfaceInitialize_ = false;
  error.Run([&] { Notify(TDXDrawNotifyType::dxntFinalizeSurface); });
  if (calledOnInitialize_) {
    calledOnInitialize_ = false;
    error.Run([&] {
      if (OnFinalize) OnFinalize();
    });
  }
  error.Run([&] { Notify(TDXDrawNotifyType::dxntFinalize); });
  initialized_ = false;
  ApplyOptions();
  surface_.SetSize(0, 0);
  busy_ = false;
  error.Rethrow();
}

void TDXDraw::Flip() {
  Present(false);
}

void TDXDraw::FlipUnchanged() {
  Present(true);
}

void TDXDraw::Present(bool unchanged) {
  if (!initialized_ || busy_) return;
  // Software surfaces are never lost, so there is nothing to restore here.
  // A flipping (full-screen) display shows nothing while another program is in front.
  if ((nowOptions_ & doFlip) && !video_.Active()) {
    presented_ = 0;
    return Flipped();
  }
  // Read through the const view: asking for writable pixels would count as drawing.
  const std::uint16_t* pixels = std::as_const(surface_).Pixels();
  const int width = surface_.Width();
  const int height = surface_.Height();
  if (unchanged && presented_ == surface_.Stamp()) {
    video_.PresentUnchanged(pixels, width, height, width);
  } else if (!unchanged && surface_.ChangedFrom() != 0 && surface_.ChangedFrom() == presented_) {
    // The last frame presented is the one this frame was drawn over.
    changed_.clear();
    for (const TRect& r : surface_.Changed())
      changed_.push_back(platform::PictureRect{r.Left, r.Top, r.Width(), r.Height()});
    video_.PresentChanged(pixels, width, height, width, changed_);
  } else {
    // Also a frame unchanged since it was drawn that the platform was never given.
    video_.Present(pixels, width, height, width);
  }
  presented_ = surface_.Stamp();
  Flipped();
}

void TDXDraw::Flipped() {
  ++frames_;
  Notify(TDXDrawNotifyType::dxntFlip);
}

}  // namespace brakkon::engine
