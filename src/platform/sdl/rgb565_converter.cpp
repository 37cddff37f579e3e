#include "platform/sdl/rgb565_converter.h"

#include <cstddef>
#include <vector>

namespace brakkon::platform {
namespace {

// SDL widens each channel as its tables do: red and blue x * 255 / 31 rounded down,
// green's high three bits and low three bits separately, each rounded down. The
// multiplications stand in for those divisions over the channels' ranges, and keep
// to 16 bits, so each vector step takes twice the pixels.
#if defined(__x86_64__)
[[gnu::target_clones("avx2", "default")]]
#endif
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("vect-cost-model=dynamic")]]
#endif
void ConvertRow(const std::uint16_t* __restrict source, std::uint32_t* __restrict target,
                int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint16_t p = source[i];
    const std::uint16_t r = p >> 11;
    const std::uint16_t gHigh = (p >> 8) & 7;
    const std::uint16_t gLow = (p >> 5) & 7;
    const std::uint16_t b = p & 31;
    const std::uint32_t r8 = static_cast<std::uint16_t>(r * 1053) >> 7;
    const std::uint32_t g8 = (static_cast<std::uint16_t>(gHigh * 259) >> 3) + gLow * 4;
    const std::uint32_t b8 = static_cast<std::uint16_t>(b * 1053) >> 7;
    target[i] = 0xFF000000u | (r8 << 16) | (g8 << 8) | b8;
  }
}

}  // namespace

Rgb565Converter::Rgb565Converter(Uint32 format) : format_(format) {
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) return;
  constexpr int kColours = 65536;
  std::vector<std::uint16_t> every(kColours);
  for (int i = 0; i < kColours; ++i)
    every[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
  std::vector<std::uint32_t> sdl(kColours);
  std::vector<std::uint32_t> ours(kColours);
  if (SDL_ConvertPixels(kColours, 1, SDL_PIXELFORMAT_RGB565, every.data(), kColours * 2, format,
                        sdl.data(), kColours * 4) != 0)
    return;
  ConvertRow(every.data(), ours.data(), kColours);
  fast_ = sdl == ours;
}

void Rgb565Converter::Convert(int width, int height, const std::uint16_t* source, int sourcePitch,
                              void* target, int targetPitch) const {
  if (!fast_) {
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB565, source, sourcePitch, format_, target,
                      targetPitch);
    return;
  }
  const auto* from = reinterpret_cast<const std::uint8_t*>(source);
  auto* to = static_cast<std::uint8_t*>(target);
  for (int row = 0; row < height; ++row) {
    ConvertRow(
        reinterpret_cast<const std::uint16_t*>(from +
                                               static_cast<std::ptrdiff_t>(row) * sourcePitch),
        reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(row) * targetPitch),
        width);
  }
}

}  // namespace brakkon::platform
