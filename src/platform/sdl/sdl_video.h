// The game window on SDL: a fixed-size window or desktop full screen, showing
// an RGB565 picture scaled to fit.
#pragma once

#include <SDL.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/rgb565_converter.h"

namespace brakkon::platform {

class SdlVideo final : public IVideo {
 public:
  SdlVideo() = default;
  ~SdlVideo() override;
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  void SetPresentation(const PresentationSettings& settings) override { presentation_ = settings; }
  bool OpenWindow(const std::string& title, int width, int height, std::string& error) override;
  void CloseWindow() override;
  bool SetFullScreen(bool fullScreen) override;
  bool FullScreen() const override { return fullScreen_; }
  bool GetPlacement(WindowPlacement& placement) const override;
  void SetPlacement(const WindowPlacement& placement) override;
  void CenterWindow() override;
  void Present(const std::uint16_t* pixels, int width, int height, int pitch) override;
  void PresentUnchanged(const std::uint16_t* pixels, int width, int height, int pitch) override;
  void PresentChanged(const std::uint16_t* pixels, int width, int height, int pitch,
                      std::span<const PictureRect> changed) override;
  void ShowPointer(bool visible) override;
  bool Active() const override;

  // The window, or null while none is open; message boxes use it as their parent.
  SDL_Window* Window() const { return window_; }
  // Converts a pointer position in window pixels to picture pixels, and back.
  void WindowToPicture(int windowX, int windowY, int& x, int& y) const;
  void PictureToWindow(int x, int y, int& windowX, int& windowY) const;
  // True when the picture goes through the accelerated renderer (a hardware
  // OpenGL driver was found), false on the software path.
  bool Accelerated() const { return accelerated_; }
  // True while the picture is written straight into the window's own pixels.
  bool Direct() const { return direct_; }
  // Where the picture lands in the renderer's output, as the last frame was shown.
  const ScalePlan& Plan() const { return plan_; }
  // True when window pixel (x, y) lies in the window's client area.
  bool InsideWindow(int windowX, int windowY) const;
  // The window's contents were lost or resized: the next frame is shown even
  // when it equals the last one.
  void ForgetShownFrame() { frameShown_ = false; }

 private:
  // The accelerated renderer, or the one SDL_RENDER_DRIVER names; on the software
  // path none yet (software_), as a picture the window's size needs none.
  bool CreateRenderer(std::string& error);
  bool CreateAcceleratedRenderer();
  // The software renderer and the picture's texture, for a scaled picture.
  bool EnsureRenderer();
  // A picture the size of the window, on the software path, is converted straight
  // into the window's pixels, only where it changed (all of it when `changed` is
  // empty); false when it is not that size, and the renderer must show it.
  bool PresentDirect(const std::uint16_t* pixels, int width, int height, int pitch,
                     std::span<const PictureRect> changed);
  void DropRenderer();
  void ShowBlack();
  bool CreateTexture(int width, int height, std::string& error);
  // The picture's texture format for `plan` on this renderer, and a new texture in it.
  Uint32 TextureFormatFor(const ScalePlan& plan) const;
  void MakeTexture(Uint32 format);
  // `pixels` (rows `pitch` pixels apart) into the texture's `rect`, all of it when null.
  bool UpdateTexture(const std::uint16_t* pixels, int pitch, const SDL_Rect* rect);
  // Follows the output's size: the plan, the picture's texture and scale mode,
  // and the prescaled texture of the sharp mode.
  void UpdatePlan();
  // The texture onto the output as the plan places it, and the output presented.
  void Show();
  // Window pixels to renderer output pixels (they differ on a HiDPI desktop).
  void OutputScale(float& sx, float& sy) const;
  bool EnterFullScreen();
  void LeaveFullScreen();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;  // the nearest-pixel step of `sharp`, when it is not the last
  SDL_Cursor* handCursor_ = nullptr;
  Uint32 textureFormat_ = SDL_PIXELFORMAT_RGB565;  // the window's own one for software scaling
  int width_ = 0;                                  // picture size in pixels
  int height_ = 0;
  int windowWidth_ = 0;  // the bordered window's client area: the picture times window-scale
  int windowHeight_ = 0;
  PresentationSettings presentation_;
  ScalePlan plan_;
  int outputWidth_ = 0;  // the renderer's output size the plan was made for
  int outputHeight_ = 0;
  bool accelerated_ = false;
  bool software_ = false;  // no hardware renderer: SDL's software one, or none (direct_)
  bool direct_ = false;
  std::vector<SDL_Rect> rects_;  // PresentDirect's, kept to spare an allocation per frame
  std::optional<Rgb565Converter> converter_;  // into the window's pixels
  bool fullScreen_ = false;
  bool emulatedFullScreen_ = false;  // a borderless window the size of the display
  bool pointerVisible_ = true;
  // Where the bordered window goes when full screen ends; SDL_WINDOWPOS_CENTERED
  // in x and y until a placement is known.
  WindowPlacement windowed_{static_cast<int>(SDL_WINDOWPOS_CENTERED),
                            static_cast<int>(SDL_WINDOWPOS_CENTERED), 0, 0};
  WindowPlacement enteredFrom_;  // windowed_ when full screen began
  // The window shows the last frame presented. The game says which frames repeat the
  // last one (PresentUnchanged), so no copy of it is kept to compare with.
  bool frameShown_ = false;
};

}  // namespace brakkon::platform
