// A frame written down and done at its end: the same copies from unchanged sources leave
// the pixels alone; anything else ends exactly as drawing at once would have.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/surface.h"

namespace brakkon::engine {
namespace {

constexpr int kSize = 8;

std::unique_ptr<TDirectDrawSurface> Solid(std::uint16_t pixel) {
  auto surface = std::make_unique<TDirectDrawSurface>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) surface->SetPixel(x, y, pixel);
  return surface;
}

std::vector<std::uint16_t> PixelsOf(const TDirectDrawSurface& surface) {
  const std::uint16_t* pixels = surface.Pixels();
  return {pixels, pixels + surface.Width() * surface.Height()};
}

// The frame: a fill, then `sources` copied side by side.
bool Frame(TDirectDrawSurface& frame, const std::vector<const TDirectDrawSurface*>& sources) {
  frame.BeginJournal();
  frame.Fill(1);
  int x = 0;
  for (const TDirectDrawSurface* source : sources) {
    frame.Draw(x, 2, TRect{0, 0, 4, 4}, source, false);
    x += 4;
  }
  return frame.EndJournal();
}

TEST(SurfaceJournalTest, TheSameFrameIsKeptAndAChangedOneDrawn) {
  TDirectDrawSurface frame(kSize, kSize);
  auto red = Solid(0xF800);
  auto blue = Solid(0x001F);
  EXPECT_TRUE(Frame(frame, {red.get(), blue.get()}));
  const std::vector<std::uint16_t> first = PixelsOf(frame);
  EXPECT_EQ(frame.Pixel(0, 2), 0xF800);
  EXPECT_EQ(frame.Pixel(4, 2), 0x001F);
  EXPECT_EQ(frame.Pixel(0, 0), 1);
  EXPECT_FALSE(Frame(frame, {red.get(), blue.get()}));
  EXPECT_EQ(PixelsOf(frame), first);

  // A source written between frames, another order, or the frame drawn on at once: drawn.
  red->SetPixel(0, 0, 0x07E0);
  EXPECT_TRUE(Frame(frame, {red.get(), blue.get()}));
  EXPECT_EQ(frame.Pixel(0, 2), 0x07E0);
  EXPECT_TRUE(Frame(frame, {blue.get(), red.get()}));
  EXPECT_EQ(frame.Pixel(0, 2), 0x001F);
  frame.Fill(5);
  EXPECT_TRUE(Frame(frame, {blue.get(), red.get()}));
  EXPECT_EQ(frame.Pixel(0, 0), 1);

  // A surface made where a freed one was is another source, whatever its address.
  blue.reset();
  auto green = Solid(0x07E0);
  EXPECT_TRUE(Frame(frame, {green.get(), red.get()}));
  EXPECT_EQ(frame.Pixel(0, 2), 0x07E0);
}

TEST(SurfaceJournalTest, ASourceThatChangesOrGoesMidFrameIsCopiedAsItWas) {
  TDirectDrawSurface frame(kSize, kSize);
  auto red = Solid(0xF800);
  auto doomed = Solid(0x001F);
  frame.BeginJournal();
  frame.Fill(1);
  frame.Draw(0, 0, TRect{0, 0, 4, 4}, red.get(), false);
  frame.Draw(4, 0, TRect{0, 0, 4, 4}, doomed.get(), false);
  // Written over and freed after their copies were asked for, before the frame's end.
  red->SetPixel(0, 0, 0x07E0);
  doomed.reset();
  frame.Draw(0, 4, TRect{0, 0, 4, 4}, red.get(), false);
  EXPECT_TRUE(frame.EndJournal());
  EXPECT_EQ(frame.Pixel(0, 0), 0xF800);  // the copy made before the write
  EXPECT_EQ(frame.Pixel(4, 0), 0x001F);  // the freed one's
  EXPECT_EQ(frame.Pixel(0, 4), 0x07E0);  // the copy made after it
  EXPECT_EQ(frame.Pixel(4, 4), 1);

  // A read of the frame mid-way sees what drawing at once would have drawn so far.
  frame.BeginJournal();
  frame.Fill(3);
  EXPECT_EQ(std::as_const(frame).Pixels()[0], 3);
  frame.Draw(0, 0, TRect{0, 0, 4, 4}, red.get(), false);
  EXPECT_TRUE(frame.EndJournal());
  EXPECT_EQ(frame.Pixel(0, 0), 0x07E0);
}

}  // namespace
}  // namespace brakkon::engine
