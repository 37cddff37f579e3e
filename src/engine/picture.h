// Pictures stored in image archives: device-independent bitmaps (`TDIB`) and
// bitmap files (`TBitmap`), checked whole when read and decoded straight to the
// RGB565 pixels the game draws with, at once or when first drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace brakkon::platform {
class IFileView;
}

namespace brakkon::engine {

class ByteReader;

// A decoded picture's pixels. They are the only copy: pattern surfaces show
// them in place and share their ownership, so a picture replaced while its
// surfaces live cannot leave them pointing at freed memory.
struct Rgb565Image {
  int width = 0;
  int height = 0;
  std::shared_ptr<std::uint16_t[]> pixels;  // width * height, top row first

  Rgb565Image() = default;
  Rgb565Image(int w, int h);
  std::uint16_t At(int x, int y) const { return pixels[std::ptrdiff_t{y} * width + x]; }
};

// A picture's pixels, decoded from the DIB they are stored as the first time
// they are read: most of an archive's pictures are off the screen most of the
// time, and 24 stored bits a pixel cost less kept in the archive's file than 16
// decoded ones in memory. Shared by the picture and the surfaces showing it, so
// a picture replaced while its surfaces live cannot leave them without pixels.
class PictureImage {
 public:
  // A checked, non-empty DIB of width x height pixels: decoded at once when
  // `store` is null, else kept in `store` (which holds `dib`) until first read.
  PictureImage(int width, int height, std::span<const std::uint8_t> dib,
               std::shared_ptr<const platform::IFileView> store);
  // Pixels decoded already; not empty.
  explicit PictureImage(Rgb565Image decoded)
      : width_(decoded.width), height_(decoded.height), image_(std::move(decoded)) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The pixels, decoded by the first call; the store may then let the DIB's memory go.
  const Rgb565Image& Decoded() const {
    if (!image_.pixels) Decode();
    return image_;
  }
  bool IsDecoded() const { return image_.pixels != nullptr; }
  // Lets the decoded pixels go when the store can give them again: the next
  // read decodes them anew, the same. Nothing may hold them across this call.
  void Release() const;

 private:
  void Decode() const;

  int width_;
  int height_;
  std::span<const std::uint8_t> dib_;  // in the store; empty without one
  std::shared_ptr<const platform::IFileView> store_;
  mutable Rgb565Image image_;
};

// A picture read from an archive. Empty pictures have width and height 0.
class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual const char* ClassName() const = 0;
  int Width() const { return image_ ? image_->Width() : 0; }
  int Height() const { return image_ ? image_->Height() : 0; }
  bool Empty() const { return image_ == nullptr; }
  // The decoded pixels (decoding them if no one has read them yet).
  const Rgb565Image& Image() const;
  // The pixels as surfaces share them; null for an empty picture.
  const std::shared_ptr<const PictureImage>& Pixels() const { return image_; }

 protected:
  std::shared_ptr<const PictureImage> image_;
};

// A device-independent bitmap without the file header (header sizes 12 and 40;
// bit counts 1, 4, 8, 16, 24, 32; run-length 4 and 8).
class TDIB : public TGraphic {
 public:
  const char* ClassName() const override { return "TDIB"; }
  // Reads the picture from the whole of `data`. Raises EInvalidGraphic
  // "DIB is invalid", "Bitcount in invalid (%d)" or "PixelFormat in invalid";
  // every such error of the pixel data is found here, even when decoding waits.
  // With a `store` holding `data`, the pixels are decoded when first read.
  void LoadFromBytes(std::span<const std::uint8_t> data,
                     std::shared_ptr<const platform::IFileView> store = nullptr);
};

// A complete bitmap file preceded by its 32-bit byte count.
class TBitmap : public TGraphic {
 public:
  const char* ClassName() const override { return "TBitmap"; }
  void LoadFromBytes(std::span<const std::uint8_t> data,
                     std::shared_ptr<const platform::IFileView> store = nullptr);
};

// The item's `Picture`: owns one graphic or none.
class TPicture {
 public:
  const TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) { graphic_ = std::move(graphic); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  // Reads `Picture.Data`: a short string naming the class, then its data.
  // Unknown class names leave the picture empty and raise nothing. With a
  // `store` holding `data`, the pixels are decoded when first read.
  void ReadData(std::span<const std::uint8_t> data,
                std::shared_ptr<const platform::IFileView> store = nullptr);

 private:
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace brakkon::engine
