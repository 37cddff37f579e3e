// Bitmap-font text: the pen walk, spaces, kerning of the big font, font changes.
#include "world/bitmap_text.h"

#include <gtest/gtest.h>

#include "screens/game_fixture.h"

namespace brakkon::test {
namespace {

// SetUp also runs FormCreate, so each test draws into a started game.
class BitmapTextTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Start();
  }
  // Selects the font, draws the text at (x, 100) and returns TextEndX, the pen position after
  // drawing.
  int PenAfter(void (*font)(world::TWorld&), std::string_view text, int x) {
    font(world());
    world::DrawText(world(), text, x, 100);
    return shell().TextEndX;
  }
};

TEST_F(BitmapTextTest, PenEndsWhereTheAdvanceTablesSay) {
  struct Case {
    void (*font)(world::TWorld&);
    const char* text;
    int x;
    int end;
  };
  // For "LEVEL 5", 392 + 107 = 499. The last string is split into two literals so that "B" is not
  // read as part of the \x7f hex escape; only B advances, by 16.
  const Case cases[] = {
      {world::UseBigFont, "LEVEL 5", 392, 499},  // kerning -2 per glyph, space +8
      {world::UseMediumFont, "10", 53, 77},
      {world::UseMediumActiveFont, "  ", 10, 18},  // +4 per space
      {world::UseSmallFont, "A/Z", 0, 17 + 11 + 15},
      {world::UseMediumFont,
       "a~\x7f"
       "B",
       0, 16},  // no glyph: skipped, no advance
  };
  for (const Case& c : cases) EXPECT_EQ(PenAfter(c.font, c.text, c.x), c.end) << c.text;
}

TEST_F(BitmapTextTest, EmptyTextKeepsThePenAndTextEndsAtNul) {
  EXPECT_EQ(PenAfter(world::UseMediumFont, "10", 53), 77);
  // Empty text leaves TextEndX at the 77 of the previous call, even with another font and start x.
  EXPECT_EQ(PenAfter(world::UseBigFont, "", 300), 77);
  // The view is three bytes long with a NUL in the middle. Drawing stops at the NUL, so only '1'
  // advances, by 11 from 53.
  EXPECT_EQ(PenAfter(world::UseMediumFont,
                     std::string_view("1\0"
                                      "0",
                                      3),
                     53),
            53 + 11);
}

TEST_F(BitmapTextTest, GlyphsLandAtThePenOnTopOfTheSprites) {
  form().World().BeginFrame(0, false);
  world::UseBigFont(world());
  world::DrawText(world(), "W", 200, 300);
  form().World().EndFrame();
  const auto& font = form().World().MDXImageList.Items().ItemByName("Font_big");
  // Pattern 40 ('W') of the strip, copied with its colour key at (200, 300).
  const engine::Rgb565Image& strip = font.Picture().Graphic()->Image();
  int inked = 0;
  for (int y = 0; y < font.Height(); ++y) {
    for (int x = 0; x < font.Width(); ++x) {
      // Column 40 * 40 + x of the strip holds this glyph's pixel. Value 0 is the colour key and is
      // not drawn; every other pixel must reach the frame unchanged at (200 + x, 300 + y).
      const std::uint16_t glyph = strip.At(40 * 40 + x, y);
      if (glyph == 0) continue;
      ++inked;
      ASSERT_EQ(platform.video.FramePixel(200 + x, 300 + y), glyph) << x << "," << y;
    }
  }
  // Requires more than 50 inked pixels, so an empty glyph cannot pass.
  EXPECT_GT(inked, 50);
}

}  // namespace
}  // namespace brakkon::test
