// Software surfaces of 16-bit RGB565 pixels: the back surface everything is
// drawn on and the pattern surfaces of pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/picture.h"
#include "engine/rect.h"

namespace brakkon::engine {

// RGB565 from 8-bit channels, truncating; picture loading and MatchColor both use it.
inline std::uint16_t Rgb565FromRgb(std::uint32_t rgb) {
  const std::uint32_t r = (rgb >> 16) & 0xFF;
  const std::uint32_t g = (rgb >> 8) & 0xFF;
  const std::uint32_t b = rgb & 0xFF;
  return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The RGB value (0x00RRGGBB) of a TColor: system colours resolve to classic
// desktop defaults, anything else keeps its low 24 bits (clNone is white).
std::uint32_t ColorToRgb(TColor color);

// Wraps the drawing context that would be handed out for canvas drawing; the
// game never draws through it, so releasing is all it does.
class TCanvas {
 public:
  void Release() {}
};

class TDirectDrawSurface;

// A number no other state of any surface of this process has had: a surface takes a new
// one at every change that could alter what copying from it gives. Copies of a surface
// take their own.
class SurfaceStamp {
 public:
  SurfaceStamp() : value_(Next()) {}
  SurfaceStamp(const SurfaceStamp&) : value_(Next()) {}
  SurfaceStamp& operator=(const SurfaceStamp&) {
    value_ = Next();
    return *this;
  }
  void Renew() { value_ = Next(); }
  std::uint64_t Value() const { return value_; }

 private:
  static std::uint64_t Next();
  std::uint64_t value_;
};

// One copy onto a surface whose frame is being written down (see BeginJournal).
struct JournalOp {
  enum class Kind : std::uint8_t { kFill, kDraw, kRotated };
  Kind kind = Kind::kFill;
  bool transparent = false;
  std::uint32_t color = 0;  // kFill
  int x = 0;
  int y = 0;
  int width = 0;  // kRotated
  int height = 0;
  int angle = 0;
  double pivotX = 0;
  double pivotY = 0;
  TRect sourceRect{};
  const TDirectDrawSurface* source = nullptr;
  std::uint64_t sourceStamp = 0;
  bool operator==(const JournalOp&) const = default;
};

class TDirectDrawSurface {
 public:
  TDirectDrawSurface() = default;
  TDirectDrawSurface(int width, int height) { SetSize(width, height); }
  // A surface a journal still holds lets it do its copies before it goes.
  ~TDirectDrawSurface();
  TDirectDrawSurface(const TDirectDrawSurface& other);
  TDirectDrawSurface& operator=(const TDirectDrawSurface& other);

  // Resizes to width x height (both clamped at 0); the pixels become 0.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  TRect ClientRect() const { return TRect{0, 0, width_, height_}; }
  // Row y starts Pitch() pixels after row y - 1: a surface showing part of a
  // picture steps through the picture's rows.
  std::uint16_t* Pixels() {
    Own();
    return pixels_.data();
  }
  const std::uint16_t* Pixels() const {
    if (journaling_) const_cast<TDirectDrawSurface*>(this)->FlushJournal();
    SettleFill();
    return picture_ ? View() : pixels_.data();
  }
  int Pitch() const { return pitch_; }
  std::uint16_t Pixel(int x, int y) const {
    return Pixels()[static_cast<std::size_t>(y) * pitch_ + x];
  }
  void SetPixel(int x, int y, std::uint16_t value) {
    Pixels()[static_cast<std::size_t>(y) * pitch_ + x] = value;
  }
  // True while the surface shows a picture's pixels in place instead of its own.
  bool SharesPicture() const { return picture_ != nullptr; }

  // The raw pixel value treated as transparent by copies with Transparent set.
  std::uint16_t TransparentColor() const { return colorKey_; }
  void SetTransparentColor(std::uint16_t rawPixel) {
    if (rawPixel == colorKey_) return;
    LeaveJournals();
    colorKey_ = rawPixel;
    stamp_.Renew();
  }

  // Fills the whole surface with a raw pixel value.
  void Fill(std::uint32_t color);

  // Copies SourceRect of Source 1:1 with its top-left at (x, y), clipped to both
  // surfaces; with `transparent`, pixels equal to Source's colour key are skipped.
  void Draw(int x, int y, TRect sourceRect, const TDirectDrawSurface* source, bool transparent);

  // Draws SourceRect of Source scaled to width x height and turned by `angle`
  // 256ths of a turn (clockwise on screen) about (x, y), which sits on the
  // fraction (pivotX, pivotY) of the scaled picture. Nearest pixel.
  void DrawRotated(int x, int y, int width, int height, TRect sourceRect,
                   const TDirectDrawSurface* source, double pivotX, double pivotY, bool transparent,
                   int angle);

  // The raw pixel value a TColor becomes on this surface, converted exactly as
  // picture loading converts.
  std::uint16_t MatchColor(TColor color);

  // Resizes to the rectangle and shows that part of the picture. A rectangle
  // inside the picture shares its pixels (the game's pictures are held once),
  // and leaves them to be decoded when first read; one reaching outside gets
  // its own copy, black where the picture ends. Drawing onto a shared surface
  // first gives it its own copy.
  void LoadPictureRect(const TGraphic& graphic, TRect sourceRect);

  TCanvas& Canvas() { return canvas_; }

  // The stamp of what copying from this surface gives now (see SurfaceStamp).
  std::uint64_t Stamp() const { return stamp_.Value(); }

  // A frame written down instead of drawn: from BeginJournal on, Fill, Draw and
  // DrawRotated onto this surface are kept as a list. EndJournal then does them and
  // returns true; or, when the list is the one this surface already shows (the same
  // copies from the same sources, none of them changed since), it returns false and
  // leaves every pixel as it is: the frame would be the same picture. A source about
  // to change or go, or a read of this surface, has the copies so far done first, so
  // every pixel ends exactly as drawing at once would leave it. A journal begun
  // while one is open goes on with it: nothing read the first, and a fill (which
  // covers the whole surface) drops every copy written down before it, so a frame
  // composed and then composed again is drawn once.
  void BeginJournal();
  bool EndJournal();
  bool Journaling() const { return journaling_; }
  // What the last EndJournal that returned true changed: where the surface then differed
  // from the picture it had at stamp ChangedFrom(), as disjoint rectangles. ChangedFrom()
  // is 0 when the whole surface counts as changed (Changed() then holds ClientRect()).
  std::uint64_t ChangedFrom() const { return changedFrom_; }
  const std::vector<TRect>& Changed() const { return changed_; }
  // For a check: the last EndJournal that returned false would have composed `composed`.
  const std::vector<JournalOp>& ShownJournal() const { return shown_; }

 private:
  // Does the copies written down so far and draws at once for the rest of the frame.
  void FlushJournal();
  void FlushJournalIfAny();
  // Before any change to the pixels or the way they are copied: journals copying from here
  // and this surface's own are done first, and the stamp moves on.
  void BeforeChange();
  // Before this surface changes or goes while a journal holds it as a source.
  void LeaveJournals();
  void Record(const JournalOp& op);
  // Where each of a list's copies shows in the end: op i in
  // pieces[first[i + 1], first[i]), the part of its reach no later opaque copy draws over.
  struct Visibility {
    std::vector<TRect> pieces;
    std::vector<std::size_t> first;
    bool readsItself = false;  // a copy from this surface: nothing is left out
  };
  void FindVisible(const std::vector<JournalOp>& ops, Visibility& out) const;
  // Does `ops` in order inside the rectangles of `region` alone, each where it shows.
  void PerformAll(const std::vector<JournalOp>& ops, const Visibility& visible,
                  const std::vector<TRect>& region);
  void Perform(const JournalOp& op, const TRect& clip);
  // Where `op` can write, within this surface.
  TRect Reach(const JournalOp& op) const;
  // The rectangles outside which `from` and `to` draw the same pixels, disjoint and few,
  // into changed_; the whole surface when that cannot be told or saves nothing.
  void FindChanges(const std::vector<JournalOp>& from, const Visibility& fromVisible,
                   const std::vector<JournalOp>& to, const Visibility& toVisible);
#ifndef NDEBUG
  // Aborts unless the pixels are what composing `ops` on a fresh surface gives.
  void CheckComposed(const std::vector<JournalOp>& ops, const char* what) const;
#endif
  void DoFill(std::uint32_t color, const TRect& clip);
  // A copy's rectangles once clipped to `clip` (inside this surface) and to the source.
  struct DrawPlan {
    std::int64_t dl, dt, dr, db;  // destination
    std::int64_t sl, st, sr, sb;  // source, ascending even when mirrored
    bool mirrorX, mirrorY;
    bool Empty() const { return dr <= dl || db <= dt || sr <= sl || sb <= st; }
  };
  DrawPlan PlanDraw(int x, int y, TRect sourceRect, const TDirectDrawSurface& source,
                    const TRect& clip) const;
  // `clip` limits the copy to part of this surface: the rest is drawn over later anyway.
  void DoDraw(int x, int y, TRect sourceRect, const TDirectDrawSurface* source, bool transparent,
              const TRect& clip);
  void DoDrawRotated(int x, int y, int width, int height, TRect sourceRect,
                     const TDirectDrawSurface* source, double pivotX, double pivotY,
                     bool transparent, int angle, const TRect& clip);
  // The box a turned copy covers, within this surface; empty when it draws nothing.
  TRect RotatedBox(int x, int y, int width, int height, TRect sourceRect,
                   const TDirectDrawSurface* source, double pivotX, double pivotY, int angle) const;

  // Before a write: a surface sharing a picture takes its own copy, and a fill
  // still owed is done.
  void Own();
  void OwnPixels();
  // Does the part of the last Fill that nothing has drawn over yet.
  void SettleFill() const;
  // Columns [left, right) of `row` are about to be drawn: written over when
  // `overwritten`, else read (a keyed copy keeps what lies below its key).
  void OweLess(int row, int left, int right, bool overwritten);
  void FillSpan(int row, int left, int right) const;
  // Columns [first, last) of row y hold every pixel that is not the colour key.
  struct KeySpan {
    int first = 0;
    int last = 0;
  };
  KeySpan KeySpanOfRow(int y) const;
  // The shared rectangle's first pixel; the picture is decoded by the first read.
  const std::uint16_t* View() const {
    return picture_->Decoded().pixels.get() + viewOffset_;
  }

  int width_ = 0;
  int height_ = 0;
  int pitch_ = 0;
  std::vector<std::uint16_t> pixels_;            // own pixels; empty while sharing a picture
  std::shared_ptr<const PictureImage> picture_;  // the picture shared, if any
  std::size_t viewOffset_ = 0;                   // of the shared rectangle, in the picture
  std::uint16_t colorKey_ = 0;
  // A keyed copy skips each row's transparent ends: the menus' panels and
  // captions are mostly key colour. Worked out at the first keyed copy from
  // the surface and forgotten at any write.
  mutable std::vector<KeySpan> keySpans_;
  mutable std::uint16_t keySpansKey_ = 0;
  // Every frame starts with a fill that opaque backgrounds and panels then cover,
  // side by side as often as stacked: the fill is owed instead of done, per row
  // for the columns [first, last) nothing has drawn over yet. Empty when nothing
  // is owed; owedRows_ counts the rows still owing.
  mutable std::vector<KeySpan> owed_;
  mutable int owedRows_ = 0;
  std::uint16_t fillPixel_ = 0;
  TCanvas canvas_;
  SurfaceStamp stamp_;
  // The journal of this surface's frame: the copies written down, and the list the
  // pixels show. `dirty_`: something drew at once since the shown list was done.
  bool journaling_ = false;
  bool dirty_ = true;
  std::vector<JournalOp> journal_;
  std::vector<JournalOp> shown_;
  // Of the list being done and of shown_; kept to spare allocations per frame.
  Visibility visible_;
  Visibility shownVisible_;
  std::uint64_t changedFrom_ = 0;
  std::vector<TRect> changed_;
  std::vector<TDirectDrawSurface*> journalSources_;  // whose journaledBy_ is this
  // The surface whose pending journal copies from this one; null when none does.
  TDirectDrawSurface* journaledBy_ = nullptr;
};

}  // namespace brakkon::engine
