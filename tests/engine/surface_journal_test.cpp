// A frame written down and done at its end: the same copies from unchanged sources leave
// the pixels alone; anything else ends exactly as drawing at once would have.
#include <gtest/gtest.h>

#include <memory>
#include <random>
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

// A frame is done only where it differs from the last one, with whatever later
// opaque copies hide left out; random frames of overlapping, clipped, mirrored,
// keyed and turned copies must still end exactly as drawing each copy at once
// does, and so must a frame composed twice, the first never shown.
TEST(SurfaceJournalTest, RandomFramesEndAsDrawingAtOnceDoes) {
  constexpr int kWidth = 40;
  constexpr int kHeight = 30;
  std::mt19937 random(7);
  auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  std::vector<std::unique_ptr<TDirectDrawSurface>> sources;
  for (int i = 0; i < 4; ++i) {
    auto source = std::make_unique<TDirectDrawSurface>(6 + 9 * i, 5 + 7 * i);
    for (int y = 0; y < source->Height(); ++y)
      for (int x = 0; x < source->Width(); ++x)
        source->SetPixel(x, y, below(4) == 0 ? 0 : static_cast<std::uint16_t>(1 + below(60000)));
    sources.push_back(std::move(source));
  }
  struct Copy {
    int kind;  // 0 copy, 1 turned copy, 2 from the frame itself
    int x, y;
    TRect rect;
    int source;
    bool transparent;
    int angle;
  };
  auto randomCopy = [&]() {
    Copy c{};
    c.kind = below(12) == 0 ? 1 : below(80) == 0 ? 2 : 0;
    c.source = below(4);
    const TDirectDrawSurface& from = *sources[static_cast<std::size_t>(c.source)];
    const int w = 1 + below(from.Width());
    const int h = 1 + below(from.Height());
    const int left = below(from.Width() - w + 1);
    const int top = below(from.Height() - h + 1);
    c.rect = TRect{left, top, left + w, top + h};
    if (c.kind == 0 && below(6) == 0) std::swap(c.rect.Left, c.rect.Right);
    if (c.kind == 0 && below(6) == 0) std::swap(c.rect.Top, c.rect.Bottom);
    // Whole-width and whole-height backdrops, as the screens draw them, as often as sprites.
    if (below(3) == 0) c.rect = from.ClientRect();
    c.x = below(kWidth + 20) - 10;
    c.y = below(kHeight + 20) - 10;
    c.transparent = below(2) == 0;
    c.angle = below(256);
    return c;
  };
  auto draw = [&](TDirectDrawSurface& frame, const Copy& c) {
    const TDirectDrawSurface* from = sources[static_cast<std::size_t>(c.source)].get();
    if (c.kind == 1) {
      frame.DrawRotated(c.x, c.y, c.rect.Width(), c.rect.Height(), c.rect, from, 0.5, 0.5,
                        c.transparent, c.angle);
    } else {
      frame.Draw(c.x, c.y, c.rect, c.kind == 2 ? &frame : from, c.transparent);
    }
  };
  // One surface for every round, as the game's back surface: each frame is the last one
  // with some copies changed, so most are drawn only where they changed.
  TDirectDrawSurface journaled(kWidth, kHeight);
  std::vector<Copy> frame;
  int drawnInPart = 0;
  for (int round = 0; round < 600; ++round) {
    for (Copy& c : frame)
      if (below(4) == 0) c = randomCopy();
    if (below(3) == 0 && !frame.empty()) frame.pop_back();
    for (int n = below(3); n-- > 0 && frame.size() < 14;) frame.push_back(randomCopy());
    if (below(5) == 0) {
      TDirectDrawSurface& source = *sources[static_cast<std::size_t>(below(4))];
      source.SetPixel(below(source.Width()), below(source.Height()), 0x0F0F);
    }
    // Now and then a first frame composed and not shown, as a held race tick does.
    std::vector<Copy> unshown;
    if (below(3) == 0)
      for (int n = below(5); n-- > 0;) unshown.push_back(randomCopy());
    const auto fill = static_cast<std::uint16_t>(below(8) == 0 ? 0x1234 : 0);
    const std::vector<std::uint16_t> before = PixelsOf(journaled);

    TDirectDrawSurface atOnce(kWidth, kHeight);
    journaled.BeginJournal();
    for (const Copy& c : unshown) draw(journaled, c);
    journaled.BeginJournal();
    journaled.Fill(fill);
    atOnce.Fill(fill);
    for (const Copy& c : frame) {
      draw(journaled, c);
      draw(atOnce, c);
    }
    if (!journaled.EndJournal()) {
      ASSERT_EQ(PixelsOf(journaled), before) << "round " << round;
    } else if (journaled.ChangedFrom() != 0) {
      ++drawnInPart;
      std::vector<bool> inside(kWidth * kHeight);
      for (const TRect& r : journaled.Changed())
        for (int y = r.Top; y < r.Bottom; ++y)
          for (int x = r.Left; x < r.Right; ++x) {
            ASSERT_FALSE(inside[y * kWidth + x]) << "round " << round << ": rectangles overlap";
            inside[y * kWidth + x] = true;
          }
      const std::vector<std::uint16_t> after = PixelsOf(journaled);
      for (int i = 0; i < kWidth * kHeight; ++i) {
        if (!inside[i]) {
          ASSERT_EQ(after[i], before[i]) << "round " << round << " outside at " << i;
        }
      }
    }
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        ASSERT_EQ(journaled.Pixel(x, y), atOnce.Pixel(x, y))
            << "round " << round << " at " << x << "," << y;
  }
  EXPECT_GT(drawnInPart, 100);
}

// A turned copy drawn again only where a sprite beside it moved: the part drawn
// must be pixel for pixel the part of a whole turned copy, at every angle.
TEST(SurfaceJournalTest, ATurnedCopyDrawnInPartMatchesTheWhole) {
  TDirectDrawSurface needle(13, 29);
  for (int y = 0; y < needle.Height(); ++y)
    for (int x = 0; x < needle.Width(); ++x)
      needle.SetPixel(x, y, static_cast<std::uint16_t>(1 + x * 97 + y * 1031));
  auto dot = Solid(0xFFFF);
  TDirectDrawSurface frame(48, 48);
  for (int angle = 0; angle < 256; ++angle) {
    for (int step = 0; step < 2; ++step) {
      TDirectDrawSurface whole(48, 48);
      frame.BeginJournal();
      for (TDirectDrawSurface* s : {&frame, &whole}) {
        s->Fill(0);
        s->DrawRotated(24, 24, 17, 37, needle.ClientRect(), &needle, 0.3, 0.8, false, angle);
        s->Draw(20 + 9 * step, 3 + 31 * step, TRect{0, 0, 4, 4}, dot.get(), false);
      }
      frame.EndJournal();
      ASSERT_EQ(PixelsOf(frame), PixelsOf(whole)) << "angle " << angle << " step " << step;
    }
  }
}

}  // namespace
}  // namespace brakkon::engine
