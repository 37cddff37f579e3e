// RGB565 pictures into the window's 32-bit pixels, exactly as SDL converts them.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace brakkon::platform {

class Rgb565Converter {
 public:
  // For pixels of `format`. SDL's own conversion is a table lookup a pixel; for the
  // usual 32-bit xRGB window the same values come from arithmetic the compiler does
  // many pixels at a time. That way is taken only once it has given SDL's value
  // for every one of the 65536 colours, so another SDL's rounding cannot creep in.
  explicit Rgb565Converter(Uint32 format);
  Uint32 Format() const { return format_; }
  bool Fast() const { return fast_; }

  // `width` x `height` pixels; pitches in bytes.
  void Convert(int width, int height, const std::uint16_t* source, int sourcePitch, void* target,
               int targetPitch) const;

 private:
  Uint32 format_;
  bool fast_ = false;
};

}  // namespace brakkon::platform
