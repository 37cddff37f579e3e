// What the SDL platform keeps in memory: a mapped archive holds pages only
// while they are read, and the window's picture goes through no more copies
// than its scaling needs, with the same pixels either way.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/sdl/rgb565_converter.h"
#include "platform/sdl/sdl_video.h"

namespace brakkon::platform {
namespace {

// The kilobytes of the mapping starting at `start` that are in this process's memory.
long ResidentKb(const void* start) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%lx-", reinterpret_cast<unsigned long>(start));
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    if (line.find(':') == std::string::npos || line.find('-') < line.find(':')) {
      inside = line.rfind(prefix, 0) == 0;
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      return std::stol(line.substr(4));
    }
  }
  return -1;
}

TEST(SdlPlatformFiles, AMappedFileIsInMemoryOnlyWhereReadUntilLetGo) {
  const std::string path = testing::TempDir() + "brakkon-mapped-file";
  std::vector<std::uint8_t> written(1 << 20);
  for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<std::uint8_t>(i * 7);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(written.data()), static_cast<long>(written.size()));

  SdlPlatform sdl(false);
  const std::unique_ptr<IFileView> file = sdl.MapFile(path);
  ASSERT_NE(file, nullptr);
  const std::span<const std::uint8_t> bytes = file->Bytes();
  EXPECT_EQ(ResidentKb(bytes.data()), 0) << "nothing read yet";
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), written.begin(), written.end()));
  EXPECT_EQ(ResidentKb(bytes.data()), 1024);
  file->Evict();
  EXPECT_EQ(ResidentKb(bytes.data()), 0);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), written.begin(), written.end()));

  EXPECT_EQ(sdl.MapFile(path + "-missing"), nullptr);
  std::remove(path.c_str());
}

class SdlVideoPresent : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }
};

constexpr int kSide = 256;

// Every RGB565 value once.
std::vector<std::uint16_t> EveryColour() {
  std::vector<std::uint16_t> picture(kSide * kSide);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint16_t>(i);
  return picture;
}

// A window for a `side` x `side` picture, presented as `settings` say.
::testing::AssertionResult Open(SdlVideo& video, PresentationSettings settings, int side = kSide) {
  video.SetPresentation(settings);
  std::string error;
  if (video.OpenWindow("test", side, side, error)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << error;
}

// Checks that the window shows `picture` repeated `scale` times each way from
// (x, y), each pixel as SDL converts it to the window's format.
void ExpectShown(SDL_Window* shown, const std::vector<std::uint16_t>& picture, int scale, int x,
                 int y) {
  SDL_Surface* window = SDL_GetWindowSurface(shown);
  ASSERT_NE(window, nullptr);
  ASSERT_GE(window->w, x + kSide * scale);
  ASSERT_EQ(SDL_BYTESPERPIXEL(window->format->format), 4);
  std::vector<std::uint32_t> converted(picture.size());
  ASSERT_EQ(SDL_ConvertPixels(kSide, kSide, SDL_PIXELFORMAT_RGB565, picture.data(), kSide * 2,
                              window->format->format, converted.data(), kSide * 4),
            0);
  for (int row = 0; row < kSide * scale; ++row) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(window->pixels) + (y + row) * window->pitch);
    for (int column = 0; column < kSide * scale; ++column) {
      ASSERT_EQ(line[x + column], converted[(row / scale) * kSide + column / scale])
          << column << "," << row;
    }
  }
}

// A picture copied 1:1 takes another texture than a scaled one: the window
// shows the same pixels either way, and after a change of way in both directions.
TEST_F(SdlVideoPresent, EveryColourLandsAsSdlConvertsItCopiedOrScaled) {
  const std::vector<std::uint16_t> picture = EveryColour();
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    SdlVideo video;
    ASSERT_TRUE(Open(video, PresentationSettings{.windowScale = scale, .vsync = false}));
    video.Present(picture.data(), kSide, kSide, kSide);
    ExpectShown(video.Window(), picture, scale, 0, 0);
  }

  SdlVideo video;
  ASSERT_TRUE(Open(video, PresentationSettings{.scale = ScaleMode::kInteger, .vsync = false}));
  video.Present(picture.data(), kSide, kSide, kSide);
  ExpectShown(video.Window(), picture, 1, 0, 0);
  ASSERT_TRUE(video.SetFullScreen(true));
  video.Present(picture.data(), kSide, kSide, kSide);
  const ScalePlan full = video.Plan();
  ASSERT_GT(full.prescale, 1) << "the dummy display is larger than the picture";
  ExpectShown(video.Window(), picture, full.prescale, full.picture.x, full.picture.y);
  ASSERT_TRUE(video.SetFullScreen(false));
  video.Present(picture.data(), kSide, kSide, kSide);
  ExpectShown(video.Window(), picture, 1, 0, 0);

  // A display less than twice the picture: 1:1 in the middle, written straight into
  // the window, between black bars.
  const int big = 600;
  std::vector<std::uint16_t> large(static_cast<std::size_t>(big) * big);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint16_t>(i * 7);
  SdlVideo centred;
  ASSERT_TRUE(
      Open(centred, PresentationSettings{.scale = ScaleMode::kInteger, .vsync = false}, big));
  ASSERT_TRUE(centred.SetFullScreen(true));
  centred.Present(large.data(), big, big, big);
  EXPECT_TRUE(centred.Direct());
  const ScalePlan plan = centred.Plan();
  ASSERT_EQ(plan.prescale, 1);
  ASSERT_GT(plan.picture.x + plan.picture.y, 0) << "the dummy display is larger than the picture";
  SDL_Surface* window = SDL_GetWindowSurface(centred.Window());
  const auto pixel = [window](int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(window->pixels) +
                                                  y * window->pitch)[x];
  };
  EXPECT_EQ(pixel(0, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(pixel(window->w - 1, window->h - 1) & 0xFFFFFF, 0u);
  std::uint32_t expected = 0;
  SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB565, &large[big + 1], 2, window->format->format,
                    &expected, 4);
  EXPECT_EQ(pixel(plan.picture.x + 1, plan.picture.y + 1), expected);
}

// Every colour, into every window format a display may have, as SDL converts it:
// by arithmetic where that was proved equal, by SDL itself elsewhere.
TEST_F(SdlVideoPresent, TheConverterGivesSdlsColoursInEveryFormat) {
  const std::vector<std::uint16_t> picture = EveryColour();
  for (const Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888,
                              SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_RGB565}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    const Rgb565Converter converter(format);
    EXPECT_EQ(converter.Fast(),
              format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888);
    const int pitch = kSide * 4;
    std::vector<std::uint8_t> sdl(static_cast<std::size_t>(pitch) * kSide);
    std::vector<std::uint8_t> ours(sdl.size());
    ASSERT_EQ(SDL_ConvertPixels(kSide, kSide, SDL_PIXELFORMAT_RGB565, picture.data(), kSide * 2,
                                format, sdl.data(), pitch),
              0);
    converter.Convert(kSide, kSide, picture.data(), kSide * 2, ours.data(), pitch);
    EXPECT_EQ(ours, sdl);
  }
}

// A frame differing from the last only in part is copied only there, straight into
// the window or into the scaled picture's texture; a window that lost its picture
// gets the whole frame.
TEST_F(SdlVideoPresent, OnlyTheChangedPartIsCopiedWhileTheWindowKeepsTheLastFrame) {
  const std::vector<std::uint16_t> first = EveryColour();
  std::vector<std::uint16_t> second(first.size());
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::uint16_t>(~first[i]);
  const PictureRect part{16, 32, 100, 50};
  // What the window should show: the second frame inside the part, the first elsewhere.
  std::vector<std::uint16_t> mixed = first;
  for (int y = part.y; y < part.y + part.height; ++y)
    for (int x = part.x; x < part.x + part.width; ++x) mixed[y * kSide + x] = second[y * kSide + x];
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    SdlVideo video;
    ASSERT_TRUE(Open(video, PresentationSettings{.windowScale = scale, .vsync = false}));
    video.Present(first.data(), kSide, kSide, kSide);
    EXPECT_EQ(video.Direct(), scale == 1);
    video.PresentChanged(second.data(), kSide, kSide, kSide, std::span(&part, 1));
    ExpectShown(video.Window(), mixed, scale, 0, 0);
    video.ForgetShownFrame();
    video.PresentChanged(second.data(), kSide, kSide, kSide, std::span(&part, 1));
    ExpectShown(video.Window(), second, scale, 0, 0);
  }
}

}  // namespace
}  // namespace brakkon::platform
