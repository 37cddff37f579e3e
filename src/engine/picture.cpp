// Decoding of the pictures stored in image archives into RGB565 pixels.
#include "engine/picture.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "engine/byte_reader.h"
#include "engine/errors.h"
#include "engine/surface.h"
#include "platform/platform.h"

namespace brakkon::engine {

namespace {

// Far above any picture of the game; hostile headers claiming more are refused
// before anything is allocated.
constexpr std::int64_t kMaxSidePixels = 16384;
// Caps width times height at 16 Mi pixels, i.e. 32 MiB of RGB565 output; 4096 x 4096 is exactly
// this limit and still passes.
constexpr std::int64_t kMaxPixels = std::int64_t{16} * 1024 * 1024;

// Values of the header's compression field; ReadHeader pairs each with the bit counts it accepts.
constexpr std::uint32_t kCompressionRgb = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;

using Colors565 = std::array<std::uint16_t, 256>;

[[noreturn]] void InvalidDib() {
  throw EInvalidGraphic("DIB is invalid");
}

struct Masks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
};

// One channel scaled to 8 bits; narrow channels repeat their bits so that
// full intensity stays full and converting back to 16 bits is exact.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  // Example: green mask 0x07E0 gives shift 5 and 6 bits; value 0x20 repeated to 100000100000 and
  // cut to its top 8 bits gives 0x82, and 0x3F gives 0xFF.
  const int shift = std::countr_zero(mask);
  const std::uint32_t field = mask >> shift;
  const int bits = static_cast<int>(std::bit_width(field));
  const std::uint32_t value = (pixel & mask) >> shift;
  if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
  std::uint32_t out = 0;
  int filled = 0;
  while (filled < 8) {
    out = (out << bits) | value;
    filled += bits;
  }
  return (out >> (filled - 8)) & 0xFF;
}

// Packs 0xRRGGBB, the layout the colour table entries are built in before Rgb565FromRgb.
std::uint32_t MaskedRgb(std::uint32_t pixel, const Masks& masks) {
  return (Channel(pixel, masks.red) << 16) | (Channel(pixel, masks.green) << 8) |
         Channel(pixel, masks.blue);
}

struct DibHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows, always positive
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kCompressionRgb;
  std::uint32_t imageSize = 0;  // bytes of run-length data
  std::uint32_t usedColors = 0;
  bool core = false;  // 12-byte header: 3-byte colour entries
  Masks masks;
};

DibHeader ReadHeader(ByteReader& in) {
  DibHeader h;
  const std::uint32_t headerSize = in.U32();
  // The 12-byte header has unsigned 16-bit sizes and no compression or mask fields; in the 40-byte
  // one a negative height means rows stored top first.
  if (headerSize == 12) {
    h.core = true;
    h.width = in.U16();
    h.height = in.U16();
    in.U16();
    h.bitCount = in.U16();
  } else if (headerSize == 40) {
    h.width = in.I32();
    const std::int64_t height = in.I32();
    h.topDown = height < 0;
    h.height = h.topDown ? -height : height;
    in.U16();
    h.bitCount = in.U16();
    h.compression = in.U32();
    h.imageSize = in.U32();
    in.Skip(8);
    h.usedColors = in.U32();
    in.Skip(4);
  } else {
    InvalidDib();
  }

  switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      throw EInvalidGraphic(fmt::sprintf("Bitcount in invalid (%d)", h.bitCount));
  }
  const bool compressionFits =
      h.compression == kCompressionRgb || (h.compression == kCompressionRle8 && h.bitCount == 8) ||
      (h.compression == kCompressionRle4 && h.bitCount == 4) ||
      (h.compression == kCompressionBitFields && (h.bitCount == 16 || h.bitCount == 32));
  if (!compressionFits) InvalidDib();
  // Run-length data is laid out bottom row first by definition.
  if (h.topDown && (h.compression == kCompressionRle8 || h.compression == kCompressionRle4)) {
    InvalidDib();
  }

  // Masks follow the 40-byte header only for bit fields; 16-bit pixels otherwise default to 5-5-5,
  // and the others to 8 bits per channel.
  if (h.compression == kCompressionBitFields) {
    h.masks.red = in.U32();
    h.masks.green = in.U32();
    h.masks.blue = in.U32();
  } else if (h.bitCount == 16) {
    h.masks = {0x7C00, 0x03E0, 0x001F};
  } else {
    h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
  }
  // Only the 5-5-5 and 5-6-5 layouts are accepted for 16-bit pixels.
  if (h.bitCount == 16) {
    const bool rgb555 = h.masks.red == 0x7C00 && h.masks.green == 0x03E0 && h.masks.blue == 0x001F;
    const bool rgb565 = h.masks.red == 0xF800 && h.masks.green == 0x07E0 && h.masks.blue == 0x001F;
    if (!rgb555 && !rgb565) throw EInvalidGraphic("PixelFormat in invalid");
  }

  // Height was already made positive, and each side is at most 16384, so the 64-bit product cannot
  // overflow.
  if (h.width < 0 || h.width > kMaxSidePixels || h.height > kMaxSidePixels ||
      h.width * h.height > kMaxPixels) {
    InvalidDib();
  }
  return h;
}

bool Uncompressed(const DibHeader& h) {
  return h.compression == kCompressionRgb || h.compression == kCompressionBitFields;
}

std::int64_t RowBytes(const DibHeader& h) {
  // Rows are padded to 4 bytes: a 24-bit row 3 pixels wide takes (72 + 31) / 32 * 4 = 12 bytes, 9
  // of them pixels.
  return (h.bitCount * h.width + 31) / 32 * 4;
}

std::array<std::uint32_t, 256> ReadColorTable(ByteReader& in, const DibHeader& h) {
  // Core headers always carry the full 2^bitCount table; for 16 to 32 bits with no used-colour
  // count nothing is read, and clamping at 256 keeps every write in the array.
  std::uint32_t count = h.core ? 0 : h.usedColors;
  if (count == 0 && h.bitCount <= 8) count = 1u << h.bitCount;
  if (count > 256) count = 256;
  std::array<std::uint32_t, 256> table{};
  const std::size_t entryBytes = h.core ? 3 : 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto entry = in.Bytes(entryBytes);
    // Entries are stored blue, green, red; entries never read stay 0, black.
    table[i] = (std::uint32_t{entry[2]} << 16) | (std::uint32_t{entry[1]} << 8) | entry[0];
  }
  return table;
}

Colors565 ToRgb565(const std::array<std::uint32_t, 256>& colors) {
  Colors565 table{};
  for (std::size_t i = 0; i < colors.size(); ++i) table[i] = Rgb565FromRgb(colors[i]);
  return table;
}

void DecodeRow(std::span<const std::uint8_t> row, const DibHeader& h, const Colors565& colors,
               std::uint16_t* out) {
  const int width = static_cast<int>(h.width);
  const std::uint8_t* in = row.data();
  switch (h.bitCount) {
    case 1:
      // Indexed pixels are taken from the high bits first: 1-bit pixel x is bit 7-(x&7) of byte
      // x/8, and a 4-bit pair has its high nibble first.
      for (int x = 0; x < width; ++x) out[x] = colors[(in[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    case 4:
      for (int x = 0; x < width; ++x) out[x] = colors[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
      break;
    case 8:
      for (int x = 0; x < width; ++x) out[x] = colors[in[x]];
      break;
    case 16:
      for (int x = 0; x < width; ++x, in += 2)
        out[x] = Rgb565FromRgb(MaskedRgb(in[0] | (in[1] << 8), h.masks));
      break;
    case 24:
      // Every picture the game ships is 24-bit: this loop is most of the start-up's decoding.
      for (int x = 0; x < width; ++x, in += 3)
        out[x] =
            static_cast<std::uint16_t>(((in[2] >> 3) << 11) | ((in[1] >> 2) << 5) | (in[0] >> 3));
      break;
    case 32:
      for (int x = 0; x < width; ++x, in += 4) {
        const std::uint32_t pixel = std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) |
                                    (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[3]} << 24);
        out[x] = Rgb565FromRgb(MaskedRgb(pixel, h.masks));
      }
      break;
  }
}

Rgb565Image DecodeUncompressed(ByteReader& in, const DibHeader& h, const Colors565& colors) {
  const std::int64_t rowBytes = RowBytes(h);
  // The whole pixel area is checked up front, so no row read can come up short after the image is
  // allocated.
  if (rowBytes * h.height > static_cast<std::int64_t>(in.Remaining())) InvalidDib();
  Rgb565Image image(static_cast<int>(h.width), static_cast<int>(h.height));
  for (std::int64_t stored = 0; stored < h.height; ++stored) {
    // Stored rows go bottom-up unless the header said otherwise: stored row 0 lands on y = height
    // - 1.
    const std::int64_t y = h.topDown ? stored : h.height - 1 - stored;
    DecodeRow(in.Bytes(static_cast<std::size_t>(rowBytes)), h, colors, &image.pixels[y * h.width]);
  }
  return image;
}

// Walks run-length data, writing colour indices in stored order (bottom row
// first) when `indices` is given, else only checking the runs; pixels the runs
// never reach keep index 0, and runs beyond the picture are dropped.
void WalkRunLength(std::span<const std::uint8_t> data, const DibHeader& h, std::uint8_t* indices) {
  const bool fourBit = h.compression == kCompressionRle4;
  const std::int64_t width = h.width;
  const std::int64_t height = h.height;
  std::int64_t x = 0;
  std::int64_t y = 0;
  // Pixels beyond the picture still advance x but are not written.
  const auto put = [&](std::uint8_t index) {
    if (indices != nullptr && x < width && y < height) indices[y * width + x] = index;
    ++x;
  };
  ByteReader in(data);
  // Data ending inside a command is refused rather than read past.
  const auto need = [&](std::size_t count) {
    if (in.Remaining() < count) InvalidDib();
  };
  while (!in.AtEnd() && y < height) {
    need(2);
    const std::uint8_t count = in.U8();
    const std::uint8_t code = in.U8();
    // An encoded run repeats one index count times, alternating high and low nibble for 4 bits:
    // count 5, code 0x12 gives 1,2,1,2,1; the rest of a run past the row end is dropped.
    if (count > 0) {
      for (int i = 0; i < count && x < width; ++i) {
        put(fourBit ? ((i & 1) ? (code & 0x0F) : (code >> 4)) : code);
      }
      continue;
    }
    switch (code) {
      // Code 0 ends the row, 1 ends the picture, and 2 moves right and up by the next two bytes,
      // in stored order.
      case 0:
        x = 0;
        ++y;
        break;
      case 1:
        return;
      case 2:
        need(2);
        x += in.U8();
        y += in.U8();
        break;
      default: {
        // For 4 bits, code 5 takes 3 bytes, which is odd, so one pad byte follows; all bytes are
        // consumed even when pixels fall past the row end.
        const std::size_t bytes = fourBit ? (code + 1u) / 2 : code;
        need(bytes);
        const auto run = in.Bytes(bytes);
        for (int i = 0; i < code && x < width; ++i) {
          put(fourBit ? ((i & 1) ? (run[i / 2] & 0x0F) : (run[i / 2] >> 4)) : run[i]);
        }
        // Absolute runs are padded to a 16-bit boundary.
        if ((bytes & 1) != 0) {
          need(1);
          in.Skip(1);
        }
        break;
      }
    }
  }
}

struct Size {
  int width = 0;
  int height = 0;
};

// Reads everything of a DIB but its pixels: every error decoding could meet is
// raised here, so a DIB that passes decodes without one. Width or height 0 for
// a picture without pixels.
Size CheckDib(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  ByteReader in(data);
  const DibHeader h = ReadHeader(in);
  // The table is read only to step past it, exactly as DecodeDib does, so both find the pixels at
  // the same offset.
  ReadColorTable(in, h);
  if (h.width == 0 || h.height == 0) return {};
  if (Uncompressed(h)) {
    if (RowBytes(h) * h.height > static_cast<std::int64_t>(in.Remaining())) InvalidDib();
  } else {
    // imageSize bounds the run data; the runs may end before it.
    if (h.imageSize > in.Remaining()) InvalidDib();
    WalkRunLength(in.Bytes(h.imageSize), h, nullptr);
  }
  return {static_cast<int>(h.width), static_cast<int>(h.height)};
}

Rgb565Image DecodeDib(std::span<const std::uint8_t> data) {
  if (data.empty()) return Rgb565Image();
  ByteReader in(data);
  const DibHeader h = ReadHeader(in);
  const Colors565 colors = ToRgb565(ReadColorTable(in, h));
  if (h.width == 0 || h.height == 0) return Rgb565Image();
  if (Uncompressed(h)) return DecodeUncompressed(in, h, colors);
  if (h.imageSize > in.Remaining()) InvalidDib();
  // Indices start at 0, so pixels the runs never reach take colour 0; the size was capped by
  // ReadHeader.
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(h.width * h.height), 0);
  WalkRunLength(in.Bytes(h.imageSize), h, indices.data());
  Rgb565Image image(static_cast<int>(h.width), static_cast<int>(h.height));
  // The index rows are in stored order, bottom first, so they are flipped while being mapped to
  // colours.
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* stored =
        &indices[static_cast<std::size_t>(image.height - 1 - y) * image.width];
    std::uint16_t* out = &image.pixels[static_cast<std::ptrdiff_t>(y) * image.width];
    for (int x = 0; x < image.width; ++x) out[x] = colors[stored[x]];
  }
  return image;
}

std::shared_ptr<const PictureImage> ReadDib(std::span<const std::uint8_t> dib,
                                            std::shared_ptr<const platform::IFileView> store) {
  const Size size = CheckDib(dib);
  // Pictures without pixels yield no image, which TGraphic::Image then turns into an empty one.
  if (size.width == 0 || size.height == 0) return nullptr;
  return std::make_shared<PictureImage>(size.width, size.height, dib, std::move(store));
}

}  // namespace

Rgb565Image::Rgb565Image(int w, int h)
    : width(w),
      height(h),
      // Every pixel is written by the decoder, so the buffer need not be cleared first.
      pixels(std::make_shared_for_overwrite<std::uint16_t[]>(static_cast<std::size_t>(w) *
                                                             static_cast<std::size_t>(h))) {}

PictureImage::PictureImage(int width, int height, std::span<const std::uint8_t> dib,
                           std::shared_ptr<const platform::IFileView> store)
    : width_(width), height_(height), dib_(dib), store_(std::move(store)) {
  // With a file view the DIB's bytes stay readable, so decoding is left for later; without one it
  // happens now.
  if (store_) return;
  image_ = DecodeDib(dib_);
  dib_ = {};  // the caller's, which need not outlive this
}

void PictureImage::Decode() const {
  Rgb565Image image;
  try {
    image = DecodeDib(dib_);
  } catch (const EEngineError&) {
    // Checked when read, the DIB can fail now only if its file was changed in
    // place since; the picture then shows black rather than failing a draw.
  }
  // A failed or mismatched decode becomes a black picture of the checked size; the explicit fill
  // is needed because the buffer comes uninitialised.
  if (image.width != width_ || image.height != height_) {
    image = Rgb565Image(width_, height_);
    std::fill_n(image.pixels.get(), static_cast<std::size_t>(width_) * height_, 0);
  }
  image_ = std::move(image);
  if (store_) store_->Evict();
}

void PictureImage::Release() const {
  // Only a picture with a file view can decode again, so the others keep their pixels.
  if (store_) image_ = Rgb565Image();
}

const Rgb565Image& TGraphic::Image() const {
  // Graphics without a picture share one empty image rather than returning null.
  static const Rgb565Image kEmpty;
  return image_ ? image_->Decoded() : kEmpty;
}

void TDIB::LoadFromBytes(std::span<const std::uint8_t> data,
                         std::shared_ptr<const platform::IFileView> store) {
  image_ = ReadDib(data, std::move(store));
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> data,
                            std::shared_ptr<const platform::IFileView> store) {
  ByteReader in(data);
  // A 32-bit length, then a whole bitmap file; length 0 means no picture.
  const std::uint32_t size = in.U32();
  if (size == 0) {
    image_.reset();
    return;
  }
  const auto file = in.Bytes(size);
  constexpr std::size_t kFileHeaderBytes = 14;
  // The 14-byte file header must start with the "BM" signature and is skipped; the DIB follows it.
  if (file.size() < kFileHeaderBytes || file[0] != 'B' || file[1] != 'M') InvalidDib();
  image_ = ReadDib(file.subspan(kFileHeaderBytes), std::move(store));
}

void TPicture::ReadData(std::span<const std::uint8_t> data,
                        std::shared_ptr<const platform::IFileView> store) {
  ByteReader in(data);
  // A class name stored as a short string picks the decoder for the bytes after it.
  const std::string className = in.ShortString();
  const auto payload = data.subspan(in.Position());
  if (className == "TDIB") {
    auto dib = std::make_unique<TDIB>();
    dib->LoadFromBytes(payload, std::move(store));
    graphic_ = std::move(dib);
  } else if (className == "TBitmap") {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromBytes(payload, std::move(store));
    graphic_ = std::move(bitmap);
  } else {
    // Icons and metafiles are not decoded: the game's archives hold bitmaps only.
    graphic_.reset();
  }
}

}  // namespace brakkon::engine
