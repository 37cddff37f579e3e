// Picture decoding from hand-made bitmaps: every bit count, both mask sets,
// run-length data, row order, and the refusals of bad or hostile data.
#include "engine/picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/surface.h"
#include "platform/headless/headless_files.h"

namespace brakkon::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What a picture of these 24-bit colours holds once decoded to the game's RGB565.
std::vector<std::uint16_t> As565(const std::vector<std::uint32_t>& rgb) {
  std::vector<std::uint16_t> out;
  for (const std::uint32_t c : rgb) out.push_back(Rgb565FromRgb(c));
  return out;
}

// Reads the graphic's image as width times height RGB565 values in storage order, which the cases
// give top row first. A picture with no pixel buffer yields an empty vector, which is what the
// no-pixel cases expect. The test below expects this read to be what decodes a mapped DIB's
// pixels.
std::vector<std::uint16_t> PixelsOf(const TGraphic& graphic) {
  const Rgb565Image& image = graphic.Image();
  if (!image.pixels) return {};
  // Width is cast to size_t before the multiply, so the product is computed in size_t rather than
  // int.
  return {image.pixels.get(),
          image.pixels.get() + static_cast<std::size_t>(image.width) * image.height};
}

// Colours are written as 0xRRGGBB. Palette stores them little-endian, so 0xFF0000 becomes the
// bytes 00 00 FF 00: blue 0, green 0, red FF, reserved 0.
constexpr std::uint32_t K = 0x000000;
constexpr std::uint32_t R = 0xFF0000;
constexpr std::uint32_t G = 0x00FF00;
constexpr std::uint32_t B = 0x0000FF;
constexpr std::uint32_t W = 0xFFFFFF;

// Writes the low byte first, so 0x1234 becomes 34 12; the casts drop any bits above 16.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Writes the low half first, so all four bytes come out little-endian.
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

void Append(Bytes& b, const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
}

// Builds the 40-byte info header field by field: size, width, height, planes, bit count,
// compression, image size, two resolution fields, colours used, colours important. The cases use
// compression 1 for RLE8, 2 for RLE4 and 3 for bit fields. With usedColors 0 the table takes its
// full 2^bitCount size, as the two entries of the 1-bit case show.
Bytes Header40(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t compression = 0,
               std::uint32_t imageSize = 0, std::uint32_t usedColors = 0) {
  Bytes b;
  Put32(b, 40);
  // The cast keeps a negative height's two's-complement bits, so -2 reads back as a picture stored
  // top row first.
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(bitCount));
  Put32(b, compression);
  Put32(b, imageSize);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, usedColors);
  Put32(b, 0);
  return b;
}

// Colour-table entries: blue, green, red, reserved.
Bytes Palette(const std::vector<std::uint32_t>& colors) {
  Bytes b;
  for (std::uint32_t c : colors) Put32(b, c);
  return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& part : parts) Append(b, part);
  return b;
}

// These are the red, green and blue masks that follow the header when compression is 3.
Bytes Masks(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  Bytes out;
  Put32(out, r);
  Put32(out, g);
  Put32(out, b);
  return out;
}

// Builds a 12-byte core header: 16-bit width and height, planes, and bit count 8. A full 256-entry
// table of three bytes per entry follows it.
Bytes CoreHeader8(int width, int height) {
  Bytes b;
  Put32(b, 12);
  Put16(b, static_cast<std::uint32_t>(width));
  Put16(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, 8);
  // 256 three-byte entries: 0 red, 1 green, the rest black.
  Bytes table(256 * 3, 0);
  // Entries are blue, green, red, so byte 2 is entry 0's red and byte 4 is entry 1's green.
  table[2] = 0xFF;
  table[4] = 0xFF;
  Append(b, table);
  return b;
}

struct DecodeCase {
  const char* name;
  Bytes data;
  int width;
  int height;
  std::vector<std::uint32_t> pixels;  // top row first
};

// Rows are stored bottom first, with 3 bytes per pixel in blue, green, red order and padding to 4
// bytes. That makes each row 2 × 3 = 6 bytes plus 2 of padding.
const Bytes kRgb24BottomUp = Concat({Header40(2, 2, 24),
                                     {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0},  // bottom: B W
                                     {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}});      // top: R G

// Each case is worked by hand. In the 1-bit case the stored bottom row 0x60 holds the bits 0,1,1,
// giving K W W, and the top row 0xA0 gives W K W. The default 16-bit value 0x4210 holds 16 in each
// 5-bit field, which the case expects as 0x84 per channel. The 5-6-5 value 0x0841 holds 1, 2, 1,
// expected as 0x08 each.
std::vector<DecodeCase> DecodeCases() {
  // In the RLE8 case, 3,1 paints three reds and 0,0 ends the line, leaving one black pixel. Then
  // 0,3 copies 2,1,2 plus a pad byte, and 0,2,1,0 moves one pixel right before 2,2 paints two
  // greens. In the edge case, the 255-pixel run fills only the bottom row and is not carried on.
  // The delta of 200 across and down leads off the picture without an error.
  return {
      {"1 bit",
       Concat({Header40(3, 2, 1), Palette({K, W}), {0x60, 0, 0, 0}, {0xA0, 0, 0, 0}}),
       3,
       2,
       {W, K, W, K, W, W}},
      {"4 bit, 3 colours",
       Concat({Header40(3, 2, 4, 0, 0, 3), Palette({R, G, B}), {0x21, 0, 0, 0}, {0x12, 0, 0, 0}}),
       3,
       2,
       {G, B, R, B, G, R}},
      {"8 bit, 3 colours",
       Concat({Header40(3, 2, 8, 0, 0, 3), Palette({R, G, B}), {2, 1, 0, 0}, {1, 2, 0, 0}}),
       3,
       2,
       {G, B, R, B, G, R}},
      {"8 bit, index beyond the table is black",
       Concat({Header40(1, 1, 8, 0, 0, 1), Palette({W}), {7, 0, 0, 0}}),
       1,
       1,
       {K}},
      {"8 bit, 12-byte header", Concat({CoreHeader8(2, 1), {1, 0, 0, 0}}), 2, 1, {G, R}},
      {"16 bit 5-5-5 by default",
       Concat({Header40(2, 1, 16), {0x00, 0x7C, 0x10, 0x42}}),
       2,
       1,
       {R, 0x848484}},
      {"16 bit 5-5-5 masks",
       Concat({Header40(2, 1, 16, 3), Masks(0x7C00, 0x03E0, 0x001F), {0xE0, 0x03, 0x1F, 0x00}}),
       2,
       1,
       {G, B}},
      {"16 bit 5-6-5 masks",
       Concat({Header40(3, 1, 16, 3),
               Masks(0xF800, 0x07E0, 0x001F),
               {0x00, 0xF8, 0xE0, 0x07, 0x41, 0x08, 0, 0}}),
       3,
       1,
       {R, G, 0x080808}},
      {"24 bit bottom-up", kRgb24BottomUp, 2, 2, {R, G, B, W}},
      {"24 bit top-down (height -2)",
       Concat({Header40(2, -2, 24),
               {0, 0, 0xFF, 0, 0xFF, 0, 0, 0},
               {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}}),
       2,
       2,
       {R, G, B, W}},
      {"32 bit 8-8-8, alpha byte ignored",
       Concat({Header40(2, 1, 32), {0, 0, 0xFF, 0, 0, 0xFF, 0, 0x77}}),
       2,
       1,
       {R, G}},
      {"32 bit with its own masks",
       Concat({Header40(2, 1, 32, 3),
               Masks(0x000000FF, 0x0000FF00, 0x00FF0000),
               {0xFF, 0, 0, 0, 0, 0, 0xFF, 0}}),
       2,
       1,
       {R, B}},
      {"RLE8: runs, absolute run with pad, delta, end of bitmap",
       Concat({Header40(4, 3, 8, 1, 20, 3), Palette({K, R, G}), {3, 1, 0, 0, 0, 3, 2, 1, 2, 0,
                                                                 0, 0, 0, 2, 1, 0, 2, 2, 0, 1}}),
       4,
       3,
       {K, G, G, K, G, R, G, K, R, R, R, K}},
      {"RLE4: nibble runs and absolute nibbles",
       Concat({Header40(4, 2, 4, 2, 10, 3),
               Palette({K, R, G}),
               {4, 0x12, 0, 0, 0, 3, 0x21, 0x20, 0, 1}}),
       4,
       2,
       {G, R, G, K, R, G, R, G}},
      {"RLE8: runs past the edges are dropped",
       Concat({Header40(4, 2, 8, 1, 12, 2),
               Palette({K, R}),
               {255, 1, 0, 2, 200, 200, 0, 0, 0, 0, 0, 0}}),
       4,
       2,
       {K, K, K, K, R, R, R, R}},
      {"no pixels: width 0", Concat({Header40(0, 5, 24)}), 0, 0, {}},
      {"no pixels: empty data", {}, 0, 0, {}},
  };
}

// A DIB read at once from `data`, or from a mapped file holding it (`file`
// set), whose pixels wait there until first read.
void Load(TDIB& dib, const Bytes& data, std::shared_ptr<platform::HeadlessFileView>* file) {
  // When read at once, only the bytes are given. When mapped, the loader reads from the view's
  // bytes and is also handed the view, so it can decode from it later. The caller keeps the same
  // view to inspect.
  if (file == nullptr) return dib.LoadFromBytes(data);
  *file = std::make_shared<platform::HeadlessFileView>(data);
  dib.LoadFromBytes((*file)->Bytes(), *file);
}

TEST(DIB, DecodesEveryFormatToTheRightColours) {
  for (const DecodeCase& c : DecodeCases()) {
    // Each case must give identical results whether read at once or mapped.
    for (const bool mapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (mapped ? ", mapped" : ""));
      std::shared_ptr<platform::HeadlessFileView> file;
      TDIB dib;
      Load(dib, c.data, mapped ? &file : nullptr);
      ASSERT_EQ(dib.Width(), c.width);
      ASSERT_EQ(dib.Height(), c.height);
      // Pixels() may be null, hence the guard. Right after loading, pixels count as decoded only
      // for a DIB read from bytes that has pixels; a mapped one is still waiting.
      EXPECT_EQ(dib.Pixels() && dib.Pixels()->IsDecoded(), !mapped && !c.pixels.empty());
      EXPECT_EQ(PixelsOf(dib), As565(c.pixels));
      // The file's memory goes once the pixels are out of it.
      if (mapped) {
        // The single decode counts one eviction; a case with no pixels has nothing to decode and
        // counts none.
        EXPECT_EQ(file->evictions, c.pixels.empty() ? 0 : 1);
      }
    }
  }
}

TEST(DIB, PixelsLetGoAreDecodedAgainWhenTheFileHoldsThem) {
  std::shared_ptr<platform::HeadlessFileView> file;
  TDIB mapped;
  Load(mapped, kRgb24BottomUp, &file);
  EXPECT_EQ(PixelsOf(mapped), As565({R, G, B, W}));
  // After Release, the mapped DIB is decoded again on the next read, which counts a second
  // eviction. The DIB read from bytes keeps its pixels through Release.
  mapped.Pixels()->Release();
  EXPECT_FALSE(mapped.Pixels()->IsDecoded());
  EXPECT_EQ(PixelsOf(mapped), As565({R, G, B, W}));
  EXPECT_EQ(file->evictions, 2);

  TDIB read;
  Load(read, kRgb24BottomUp, nullptr);
  read.Pixels()->Release();
  EXPECT_TRUE(read.Pixels()->IsDecoded()) << "nothing to decode them from again";
  EXPECT_EQ(PixelsOf(read), As565({R, G, B, W}));

  // A file changed in place since it was read shows black rather than failing a draw.
  TDIB changed;
  Load(changed, kRgb24BottomUp, &file);
  // Offset 14 is the low byte of the bit count, after size, width and height (4 bytes each) and
  // planes (2 bytes). The value 7 is not an accepted bit count.
  file->Contents()[14] = 7;  // the bit count
  EXPECT_EQ(PixelsOf(changed), As565({K, K, K, K}));
}

TEST(DIB, RefusesBadAndHostileHeaders) {
  struct Case {
    const char* name;
    Bytes data;
    const char* message;
  };
  // In the short-data cases the header promises more than follows. One has 16 rows of 16 bytes
  // with only 15 given. One has a run-length size of 100 over 2 bytes. One has an absolute run 0,8
  // with two bytes left, and one a delta 0,2 with one byte left.
  const std::vector<Case> cases = {
      {"header size 20",
       [] {
         Bytes b = Header40(1, 1, 24);
         // Only the header-size byte changes. 20 is neither the 40 of Header40 nor the 12 of the
         // core header, both of which load above.
         b[0] = 20;
         return b;
       }(),
       "DIB is invalid"},
      {"bit count 2", Header40(1, 1, 2), "Bitcount in invalid (2)"},
      {"bit count 0", Header40(1, 1, 0), "Bitcount in invalid (0)"},
      {"mixed 16-bit masks", Concat({Header40(1, 1, 16, 3), Masks(0x7C00, 0x07E0, 0x001F)}),
       "PixelFormat in invalid"},
      {"compression 4", Header40(1, 1, 24, 4), "DIB is invalid"},
      {"RLE8 with 4 bits", Header40(1, 1, 4, 1), "DIB is invalid"},
      {"bit fields with 24 bits", Header40(1, 1, 24, 3), "DIB is invalid"},
      {"RLE stored top-down", Concat({Header40(1, -1, 8, 1, 2), Palette({}), {0, 1}}),
       "DIB is invalid"},
      {"100000 x 100000", Header40(100000, 100000, 24), "DIB is invalid"},
      {"16384 x 16384", Header40(16384, 16384, 1), "DIB is invalid"},
      {"negative width", Header40(-4, 4, 24), "DIB is invalid"},
      {"fewer rows than claimed",
       Concat({Header40(16, 16, 8, 0, 0, 1), Palette({W}), Bytes(16 * 15, 0)}), "DIB is invalid"},
      {"run-length size beyond the data",
       Concat({Header40(4, 4, 8, 1, 100, 1), Palette({W}), {0, 1}}), "DIB is invalid"},
      {"absolute run cut short", Concat({Header40(4, 4, 8, 1, 4, 1), Palette({W}), {0, 8, 1, 1}}),
       "DIB is invalid"},
      {"delta cut short", Concat({Header40(4, 4, 8, 1, 3, 1), Palette({W}), {0, 2, 1}}),
       "DIB is invalid"},
  };
  // A mapped file's pixels are decoded only when drawn, but they are checked as
  // they are read: corrupt pixel data fails at once either way.
  for (const Case& c : cases) {
    for (const bool mapped : {false, true}) {
      std::shared_ptr<platform::HeadlessFileView> file;
      TDIB dib;
      try {
        Load(dib, c.data, mapped ? &file : nullptr);
        // This is reached only if Load returned normally. An exception of any other type escapes
        // the catch and fails the test as well.
        ADD_FAILURE() << c.name << ": raised nothing";
      } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), c.message) << c.name;
      }
    }
  }
}

TEST(DIB, TruncatedHeaderIsAShortStream) {
  const Bytes header = Header40(2, 2, 24);
  // Every prefix of 1 to 39 bytes must raise EReadError, not EInvalidGraphic. Zero bytes is left
  // out because empty data gives an empty picture.
  for (std::size_t size = 1; size < header.size(); ++size) {
    TDIB dib;
    // std::span::first views the leading size bytes of the header without copying them.
    EXPECT_THROW(dib.LoadFromBytes(std::span(header).first(size)), EReadError) << size;
  }
}

// Wraps a DIB as a bitmap file: a 14-byte header of 'BM', total size, reserved 0 and pixel offset
// 14 + 40. That offset is right for kRgb24BottomUp, which has no colour table. A 32-bit count of
// the file's bytes is then put in front of the whole.
Bytes BitmapFile(const Bytes& dib) {
  Bytes file = {'B', 'M'};
  Put32(file, static_cast<std::uint32_t>(14 + dib.size()));
  Put32(file, 0);
  Put32(file, 14 + 40);
  Append(file, dib);
  Bytes counted;
  Put32(counted, static_cast<std::uint32_t>(file.size()));
  Append(counted, file);
  return counted;
}

TEST(Bitmap, ReadsTheFileAfterItsByteCount) {
  TBitmap bitmap;
  bitmap.LoadFromBytes(BitmapFile(kRgb24BottomUp));
  EXPECT_EQ(PixelsOf(bitmap), As565({R, G, B, W}));

  // A count of 0 with nothing after it leaves the bitmap empty rather than raising.
  bitmap.LoadFromBytes(Bytes{0, 0, 0, 0});
  EXPECT_TRUE(bitmap.Empty());

  Bytes notBm = BitmapFile(kRgb24BottomUp);
  // Index 4 is the 'B' just past the byte count, so the magic becomes "XM".
  notBm[4] = 'X';
  EXPECT_THROW(bitmap.LoadFromBytes(notBm), EInvalidGraphic);

  Bytes cut = BitmapFile(kRgb24BottomUp);
  // Being one byte short of what the count promises is a read error, not an invalid graphic.
  cut.pop_back();
  EXPECT_THROW(bitmap.LoadFromBytes(cut), EReadError);
}

// Writes one length byte, then the name's characters with no terminator, then the graphic's data.
Bytes PictureData(const std::string& className, const Bytes& data) {
  Bytes b;
  b.push_back(static_cast<std::uint8_t>(className.size()));
  for (const char c : className) b.push_back(static_cast<std::uint8_t>(c));
  Append(b, data);
  return b;
}

TEST(Picture, ReadDataPicksTheClassByExactName) {
  TPicture picture;
  picture.ReadData(PictureData("TDIB", kRgb24BottomUp));
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_STREQ(picture.Graphic()->ClassName(), "TDIB");
  EXPECT_EQ(picture.Width(), 2);

  picture.ReadData(PictureData("TBitmap", BitmapFile(kRgb24BottomUp)));
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_STREQ(picture.Graphic()->ClassName(), "TBitmap");
  EXPECT_EQ(PixelsOf(*picture.Graphic()), As565({R, G, B, W}));

  // Names are matched exactly, so lowercase "tdib" counts as unknown along with the other class
  // names.
  for (const char* unknown : {"tdib", "TMetafile", "TIcon", "TPngImage"}) {
    // A TDIB is loaded first each time, so a null graphic afterwards shows the unknown name
    // replaced an existing graphic without raising.
    picture.ReadData(PictureData("TDIB", kRgb24BottomUp));
    picture.ReadData(PictureData(unknown, {1, 2, 3}));
    EXPECT_EQ(picture.Graphic(), nullptr) << unknown;
    EXPECT_EQ(picture.Width(), 0);
  }
}

}  // namespace
}  // namespace brakkon::engine
