// Software RGB565 surfaces: fill, clipped colour-keyed copy, rotated copy and
// picture loading.
#include "engine/surface.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <utility>

#include "engine/picture.h"

namespace brakkon::engine {
namespace {

// Classic desktop defaults for system colours 0..30, as 0x00RRGGBB.
constexpr std::array<std::uint32_t, 31> kSystemColors = {
    0xD4D0C8, 0x3A6EA5, 0x0A246A, 0x808080, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xD4D0C8, 0xD4D0C8, 0x808080, 0x0A246A, 0xFFFFFF, 0xD4D0C8,
    0x808080, 0x808080, 0x000000, 0xD4D0C8, 0xFFFFFF, 0x404040, 0xD4D0C8, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x000080, 0xA6CAF0, 0xC0C0C0, 0x316AC5, 0xECE9D8,
};

struct CosineTable {
  std::array<double, 256> value{};
  CosineTable() {
    for (int i = 0; i < 256; ++i) value[i] = std::cos(2.0 * std::numbers::pi * i / 256.0);
  }
};

const CosineTable& Cosines() {
  static const CosineTable table;
  return table;
}

}  // namespace

std::uint32_t ColorToRgb(TColor color) {
  if ((color & 0xFF000000u) == 0xFF000000u) {
    const std::uint32_t index = color & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : 0;
  }
  const std::uint32_t r = color & 0xFF;
  const std::uint32_t g = (color >> 8) & 0xFF;
  const std::uint32_t b = (color >> 16) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

std::uint64_t SurfaceStamp::Next() {
  // Process-wide so that a surface made where another was freed never repeats its stamp.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

TDirectDrawSurface::~TDirectDrawSurface() {
  LeaveJournals();
  // A journal of this surface's own may still hold sources: they must forget it.
  for (TDirectDrawSurface* source : journalSources_) source->journaledBy_ = nullptr;
}

TDirectDrawSurface::TDirectDrawSurface(const TDirectDrawSurface& other) : TDirectDrawSurface() {
  *this = other;
}

TDirectDrawSurface& TDirectDrawSurface::operator=(const TDirectDrawSurface& other) {
  if (this == &other) return *this;
  // The other's pixels as drawing at once would have left them.
  const_cast<TDirectDrawSurface&>(other).FlushJournalIfAny();
  BeforeChange();
  width_ = other.width_;
  height_ = other.height_;
  pitch_ = other.pitch_;
  pixels_ = other.pixels_;
  picture_ = other.picture_;
  viewOffset_ = other.viewOffset_;
  colorKey_ = other.colorKey_;
  keySpans_.clear();
  owed_ = other.owed_;
  owedRows_ = other.owedRows_;
  fillPixel_ = other.fillPixel_;
  return *this;
}

void TDirectDrawSurface::FlushJournalIfAny() {
  if (journaling_) FlushJournal();
}

void TDirectDrawSurface::BeforeChange() {
  LeaveJournals();
  FlushJournalIfAny();
  stamp_.Renew();
  dirty_ = true;
}

void TDirectDrawSurface::Fill(std::uint32_t color) {
  if (journaling_) {
    // Nothing drawn before a fill can show through it.
    journal_.clear();
    return Record(JournalOp{.kind = JournalOp::Kind::kFill, .color = color});
  }
  BeforeChange();
  DoFill(color, ClientRect());
}

void TDirectDrawSurface::Draw(int x, int y, TRect sourceRect, const TDirectDrawSurface* source,
                              bool transparent) {
  if (journaling_ && source != nullptr) {
    return Record(JournalOp{.kind = JournalOp::Kind::kDraw,
                            .transparent = transparent,
                            .x = x,
                            .y = y,
                            .sourceRect = sourceRect,
                            .source = source,
                            .sourceStamp = source->Stamp()});
  }
  if (source == nullptr) return;
  BeforeChange();
  DoDraw(x, y, sourceRect, source, transparent, ClientRect());
}

void TDirectDrawSurface::DrawRotated(int x, int y, int width, int height, TRect sourceRect,
                                     const TDirectDrawSurface* source, double pivotX, double pivotY,
                                     bool transparent, int angle) {
  if (journaling_ && source != nullptr) {
    return Record(JournalOp{.kind = JournalOp::Kind::kRotated,
                            .transparent = transparent,
                            .x = x,
                            .y = y,
                            .width = width,
                            .height = height,
                            .angle = angle,
                            .pivotX = pivotX,
                            .pivotY = pivotY,
                            .sourceRect = sourceRect,
                            .source = source,
                            .sourceStamp = source->Stamp()});
  }
  if (source == nullptr) return;
  BeforeChange();
  DoDrawRotated(x, y, width, height, sourceRect, source, pivotX, pivotY, transparent, angle,
                ClientRect());
}

void TDirectDrawSurface::BeginJournal() {
  journaling_ = true;
}

bool TDirectDrawSurface::EndJournal() {
  if (!journaling_) return true;  // flushed on the way: drawn at once
  journaling_ = false;
  for (TDirectDrawSurface* source : journalSources_) source->journaledBy_ = nullptr;
  journalSources_.clear();
  if (!dirty_ && journal_ == shown_) {
#ifndef NDEBUG
    // Builds with assertions prove every skipped frame: composed anew, it must be the
    // picture the surface holds. The sanitizer build's tests run every golden race and
    // every screen this way.
    CheckComposed(journal_, "a frame kept as unchanged");
#endif
    journal_.clear();
    return false;
  }
  LeaveJournals();
  // Pixels that show what `shown_` drew need only be drawn again where this frame differs.
  changed_.clear();
  changedFrom_ = 0;
  FindVisible(journal_, visible_);
  if (!dirty_ && !shown_.empty()) {
    FindChanges(shown_, shownVisible_, journal_, visible_);
    if (changed_.size() != 1 || !(changed_[0] == ClientRect())) changedFrom_ = stamp_.Value();
  } else {
    changed_.push_back(ClientRect());
  }
  PerformAll(journal_, visible_, changed_);
#ifndef NDEBUG
  // And every frame drawn only in part.
  if (changedFrom_ != 0) CheckComposed(journal_, "a frame drawn where it changed");
#endif
  std::swap(shown_, journal_);
  std::swap(shownVisible_, visible_);
  journal_.clear();
  stamp_.Renew();
  dirty_ = false;
  return true;
}

#ifndef NDEBUG
void TDirectDrawSurface::CheckComposed(const std::vector<JournalOp>& ops, const char* what) const {
  TDirectDrawSurface composed(width_, height_);
  for (JournalOp op : ops) {
    if (op.source == this) op.source = &composed;
    composed.Perform(op, composed.ClientRect());
  }
  const std::uint16_t* mine = Pixels();
  const std::uint16_t* theirs = std::as_const(composed).Pixels();
  for (int row = 0; row < height_; ++row) {
    if (!std::equal(mine + static_cast<std::size_t>(row) * pitch_,
                    mine + static_cast<std::size_t>(row) * pitch_ + width_,
                    theirs + static_cast<std::size_t>(row) * width_)) {
      std::fprintf(stderr, "%s differs from its copies at row %d\n", what, row);
      std::abort();
    }
  }
}
#endif

void TDirectDrawSurface::FlushJournal() {
  journaling_ = false;
  for (TDirectDrawSurface* source : journalSources_) source->journaledBy_ = nullptr;
  journalSources_.clear();
  LeaveJournals();
  FindVisible(journal_, visible_);
  PerformAll(journal_, visible_, {ClientRect()});
  journal_.clear();
  shown_.clear();  // what the pixels show is no list any more
  stamp_.Renew();
  dirty_ = true;
}

void TDirectDrawSurface::LeaveJournals() {
  if (journaledBy_ != nullptr) journaledBy_->FlushJournal();
}

void TDirectDrawSurface::Record(const JournalOp& op) {
  auto* source = const_cast<TDirectDrawSurface*>(op.source);
  if (source != nullptr && source != this && source->journaledBy_ != this) {
    // A source sits in one journal at a time: another one's copies from it are done first.
    // Doing them may read this surface, which does this journal too.
    if (source->journaledBy_ != nullptr) source->journaledBy_->FlushJournal();
    if (!journaling_) return Perform(op, ClientRect());
    source->journaledBy_ = this;
    journalSources_.push_back(source);
  }
  journal_.push_back(op);
}

namespace {

// What of `r` `cover` leaves, as up to four rectangles: the bands above and
// below it, and beside it between them.
void AddUncovered(const TRect& r, const TRect& cover, std::vector<TRect>& out) {
  if (!OverlapRect(r, cover)) {
    out.push_back(r);
    return;
  }
  const int top = std::max(r.Top, cover.Top);
  const int bottom = std::min(r.Bottom, cover.Bottom);
  if (cover.Top > r.Top) out.push_back(TRect{r.Left, r.Top, r.Right, cover.Top});
  if (cover.Bottom < r.Bottom) out.push_back(TRect{r.Left, cover.Bottom, r.Right, r.Bottom});
  if (cover.Left > r.Left) out.push_back(TRect{r.Left, top, cover.Left, bottom});
  if (cover.Right < r.Right) out.push_back(TRect{cover.Right, top, r.Right, bottom});
}

// Beyond this many pieces a copy is done as it stands: each piece costs a pass of its own.
constexpr std::size_t kMostPieces = 8;

bool EmptyRect(const TRect& r) {
  return r.Right <= r.Left || r.Bottom <= r.Top;
}

TRect Intersect(const TRect& a, const TRect& b) {
  return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
}

TRect Union(const TRect& a, const TRect& b) {
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

std::int64_t Area(const TRect& r) {
  return static_cast<std::int64_t>(r.Width()) * r.Height();
}

// Beyond this many rectangles a changed region becomes the box around them.
constexpr std::size_t kMostChangedRects = 32;
// Pixels a rectangle more costs about as much as: two are taken as their box
// when it adds no more than this.
constexpr std::int64_t kPiecePixels = 2048;

// `rects` as few disjoint rectangles covering them all, into `out`. Sprites moving
// a little, and whatever lies within the scrolling backdrop, become one rectangle.
void MergeRegion(std::vector<TRect>& rects, std::vector<TRect>& out) {
  std::sort(rects.begin(), rects.end(),
            [](const TRect& a, const TRect& b) { return Area(a) > Area(b); });
  std::vector<TRect> kept;
  for (TRect r : rects) {
    for (bool merged = true; merged;) {
      merged = false;
      for (std::size_t k = 0; k < kept.size(); ++k) {
        const TRect box = Union(kept[k], r);
        const std::int64_t slack = Area(box) - Area(kept[k]) - Area(r);
        if (slack > kPiecePixels) continue;
        r = box;
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(k));
        merged = true;
        break;
      }
    }
    kept.push_back(r);
  }
  // Disjoint, so that no pixel is drawn twice: each one less what earlier ones hold.
  out.clear();
  std::vector<TRect> pieces;
  for (const TRect& r : kept) {
    pieces.assign(1, r);
    for (const TRect& earlier : kept) {
      if (&earlier == &r) break;
      std::vector<TRect> cut;
      for (const TRect& p : pieces) AddUncovered(p, earlier, cut);
      pieces = std::move(cut);
    }
    out.insert(out.end(), pieces.begin(), pieces.end());
  }
  if (out.size() > kMostChangedRects) {
    TRect box = out.front();
    for (const TRect& r : out) box = Union(box, r);
    out.assign(1, box);
  }
}

}  // namespace

void TDirectDrawSurface::FindVisible(const std::vector<JournalOp>& ops, Visibility& out) const {
  // From the last copy back: each opaque copy hides from the earlier ones what it
  // draws, and they are done only in the pieces left showing. A backdrop drawn whole
  // under the panels at its sides is then copied only between them. A copy from
  // this surface itself reads what the earlier ones drew, so a list with one is
  // done as it stands.
  out.readsItself = std::any_of(ops.begin(), ops.end(),
                                [this](const JournalOp& op) { return op.source == this; });
  const bool readsItself = out.readsItself;
  std::vector<TRect>& pieces = out.pieces;
  pieces.clear();
  out.first.assign(ops.size() + 1, 0);
  std::vector<TRect> covers;
  std::vector<TRect> cut;
  for (std::size_t i = ops.size(); i-- > 0;) {
    const JournalOp& op = ops[i];
    const std::size_t first = pieces.size();
    const TRect reach = Reach(op);
    if (!EmptyRect(reach)) pieces.push_back(reach);
    for (const TRect& cover : covers) {
      if (readsItself || pieces.size() == first) break;
      cut.clear();
      for (std::size_t k = first; k < pieces.size(); ++k) AddUncovered(pieces[k], cover, cut);
      if (cut.size() > kMostPieces) break;
      pieces.resize(first);
      pieces.insert(pieces.end(), cut.begin(), cut.end());
    }
    const bool opaque =
        op.kind == JournalOp::Kind::kDraw && op.source != nullptr && !op.transparent;
    if (opaque && !readsItself)
      covers.insert(covers.end(), pieces.begin() + static_cast<std::ptrdiff_t>(first),
                    pieces.end());
    out.first[i] = pieces.size();
  }
}

void TDirectDrawSurface::PerformAll(const std::vector<JournalOp>& ops, const Visibility& visible,
                                    const std::vector<TRect>& region) {
  for (std::size_t i = 0; i < ops.size(); ++i) {
    for (std::size_t k = visible.first[i + 1]; k < visible.first[i]; ++k) {
      for (const TRect& part : region) {
        const TRect piece = Intersect(visible.pieces[k], part);
        if (!EmptyRect(piece)) Perform(ops[i], piece);
      }
    }
  }
}

TRect TDirectDrawSurface::Reach(const JournalOp& op) const {
  switch (op.kind) {
    case JournalOp::Kind::kFill:
      return ClientRect();
    case JournalOp::Kind::kDraw: {
      if (op.source == nullptr) return TRect{};
      const DrawPlan plan = PlanDraw(op.x, op.y, op.sourceRect, *op.source, ClientRect());
      if (plan.Empty()) return TRect{};
      return TRect{static_cast<int>(plan.dl), static_cast<int>(plan.dt), static_cast<int>(plan.dr),
                   static_cast<int>(plan.db)};
    }
    case JournalOp::Kind::kRotated:
      return RotatedBox(op.x, op.y, op.width, op.height, op.sourceRect, op.source, op.pivotX,
                        op.pivotY, op.angle);
  }
  return ClientRect();
}

void TDirectDrawSurface::FindChanges(const std::vector<JournalOp>& from,
                                     const Visibility& fromVisible,
                                     const std::vector<JournalOp>& to,
                                     const Visibility& toVisible) {
  // Copies are compared place by place, so one added early makes every later one
  // differ; the frames drawn here add and take away at their ends. Where a pixel
  // shows no differing copy of either list, the last opaque copy it shows (the fill
  // at the bottom) and all it shows above that are the same copies, in the same
  // order, from unchanged sources: it keeps its value.
  const auto startsWithFill = [](const std::vector<JournalOp>& ops) {
    return !ops.empty() && ops.front().kind == JournalOp::Kind::kFill;
  };
  if (!startsWithFill(from) || !startsWithFill(to) || fromVisible.readsItself ||
      toVisible.readsItself) {
    changed_.push_back(ClientRect());
    return;
  }
  std::vector<TRect> shown;
  const auto addShown = [&shown](const Visibility& visible, std::size_t i) {
    for (std::size_t k = visible.first[i + 1]; k < visible.first[i]; ++k)
      shown.push_back(visible.pieces[k]);
  };
  for (std::size_t i = 0; i < std::max(from.size(), to.size()); ++i) {
    if (i < from.size() && i < to.size() && from[i] == to[i]) continue;
    if (i < from.size()) addShown(fromVisible, i);
    if (i < to.size()) addShown(toVisible, i);
  }
  MergeRegion(shown, changed_);
  std::int64_t total = 0;
  for (const TRect& r : changed_) total += Area(r);
  // Drawing in pieces costs a little per piece: little to spare, the whole it is.
  if (total * 10 > Area(ClientRect()) * 9) changed_.assign(1, ClientRect());
}

void TDirectDrawSurface::Perform(const JournalOp& op, const TRect& clip) {
  switch (op.kind) {
    case JournalOp::Kind::kFill:
      DoFill(op.color, clip);
      break;
    case JournalOp::Kind::kDraw:
      DoDraw(op.x, op.y, op.sourceRect, op.source, op.transparent, clip);
      break;
    case JournalOp::Kind::kRotated:
      DoDrawRotated(op.x, op.y, op.width, op.height, op.sourceRect, op.source, op.pivotX, op.pivotY,
                    op.transparent, op.angle, clip);
      break;
  }
}

void TDirectDrawSurface::SetSize(int width, int height) {
  BeforeChange();
  owed_.clear();
  owedRows_ = 0;
  keySpans_.clear();
  picture_.reset();
  viewOffset_ = 0;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pitch_ = width_;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

void TDirectDrawSurface::Own() {
  // A writer: whatever a journal copies from here is copied before the write, and a
  // journal of this surface's own is done before anything is drawn over it.
  BeforeChange();
  OwnPixels();
  SettleFill();
}

void TDirectDrawSurface::FillSpan(int row, int left, int right) const {
  if (right <= left) return;
  // Only an own surface owes a fill (Fill takes the copy first), and the owed
  // pixels are its own state: doing them changes nothing a reader can tell.
  auto& pixels = const_cast<std::vector<std::uint16_t>&>(pixels_);
  std::uint16_t* first = pixels.data() + static_cast<std::size_t>(row) * width_ + left;
  const auto count = static_cast<std::size_t>(right - left);
  // Byte-wise runs at memory speed, which a 16-bit store loop does not reach.
  if ((fillPixel_ & 0xFF) == (fillPixel_ >> 8)) {
    std::memset(first, fillPixel_ & 0xFF, count * sizeof(fillPixel_));
  } else {
    std::fill_n(first, count, fillPixel_);
  }
}

void TDirectDrawSurface::SettleFill() const {
  if (owedRows_ == 0) return;
  for (int row = 0; row < height_; ++row) {
    const KeySpan span = owed_[static_cast<std::size_t>(row)];
    FillSpan(row, span.first, span.last);
  }
  owed_.clear();
  owedRows_ = 0;
}

void TDirectDrawSurface::OweLess(int row, int left, int right, bool overwritten) {
  KeySpan& span = owed_[static_cast<std::size_t>(row)];
  if (span.first >= span.last || right <= span.first || left >= span.last) return;
  if (!overwritten) {
    // Read: what it reads is filled now, with what owes before it, so the rest stays one span.
    const int end = std::min(right, span.last);
    FillSpan(row, span.first, end);
    span.first = end;
  } else if (left <= span.first) {
    span.first = std::min(right, span.last);
  } else if (right >= span.last) {
    span.last = left;
  } else {
    FillSpan(row, span.first, left);
    span.first = right;
  }
  if (span.first >= span.last && --owedRows_ == 0) owed_.clear();
}

TDirectDrawSurface::KeySpan TDirectDrawSurface::KeySpanOfRow(int y) const {
  if (keySpans_.empty() || keySpansKey_ != colorKey_) {
    keySpans_.assign(static_cast<std::size_t>(height_), KeySpan{});
    keySpansKey_ = colorKey_;
    const std::uint16_t* pixels = Pixels();
    for (int row = 0; row < height_; ++row) {
      const std::uint16_t* line = pixels + static_cast<std::size_t>(row) * pitch_;
      int first = 0;
      while (first < width_ && line[first] == colorKey_) ++first;
      int last = width_;
      while (last > first && line[last - 1] == colorKey_) --last;
      keySpans_[static_cast<std::size_t>(row)] = KeySpan{first, last};
    }
  }
  return keySpans_[static_cast<std::size_t>(y)];
}

void TDirectDrawSurface::OwnPixels() {
  keySpans_.clear();
  if (!picture_) return;
  std::vector<std::uint16_t> own(static_cast<std::size_t>(width_) *
                                 static_cast<std::size_t>(height_));
  const std::uint16_t* view = View();
  for (int row = 0; row < height_; ++row)
    std::copy_n(view + static_cast<std::size_t>(row) * pitch_, width_,
                own.begin() + static_cast<std::ptrdiff_t>(row) * width_);
  pixels_ = std::move(own);
  picture_.reset();
  viewOffset_ = 0;
  pitch_ = width_;
}

void TDirectDrawSurface::DoFill(std::uint32_t color, const TRect& clip) {
  OwnPixels();
  if (clip == ClientRect()) {
    fillPixel_ = static_cast<std::uint16_t>(color);
    owedRows_ = width_ > 0 ? height_ : 0;
    owed_.assign(static_cast<std::size_t>(owedRows_), KeySpan{0, width_});
    return;
  }
  // What is owed still is owed in the old colour.
  if (static_cast<std::uint16_t>(color) != fillPixel_) SettleFill();
  fillPixel_ = static_cast<std::uint16_t>(color);
  if (owed_.empty()) owed_.assign(static_cast<std::size_t>(height_), KeySpan{});
  for (int row = std::max(clip.Top, 0); row < std::min(clip.Bottom, height_); ++row) {
    KeySpan& span = owed_[static_cast<std::size_t>(row)];
    const int left = std::max(clip.Left, 0);
    const int right = std::min(clip.Right, width_);
    if (right <= left) break;
    if (span.first >= span.last) {
      span = KeySpan{left, right};
      ++owedRows_;
    } else if (left <= span.last && right >= span.first) {
      span = KeySpan{std::min(left, span.first), std::max(right, span.last)};
    } else {
      // One span a row: what lies apart is done now.
      FillSpan(row, span.first, span.last);
      span = KeySpan{left, right};
    }
  }
  if (owedRows_ == 0) owed_.clear();
}

TDirectDrawSurface::DrawPlan TDirectDrawSurface::PlanDraw(int x, int y, TRect sourceRect,
                                                          const TDirectDrawSurface& source,
                                                          const TRect& clip) const {
  // A reversed source rectangle draws mirrored; clipping then trims the
  // opposite side of the source.
  DrawPlan p{};
  p.mirrorX = sourceRect.Right < sourceRect.Left;
  p.mirrorY = sourceRect.Bottom < sourceRect.Top;
  if (p.mirrorX) std::swap(sourceRect.Left, sourceRect.Right);
  if (p.mirrorY) std::swap(sourceRect.Top, sourceRect.Bottom);

  // 64-bit so hostile coordinates cannot overflow the clipping sums.
  p.dl = x, p.dt = y;
  p.dr = p.dl + (std::int64_t{sourceRect.Right} - sourceRect.Left);
  p.db = p.dt + (std::int64_t{sourceRect.Bottom} - sourceRect.Top);
  p.sl = sourceRect.Left, p.st = sourceRect.Top, p.sr = sourceRect.Right, p.sb = sourceRect.Bottom;

  auto cutDest = [&p](std::int64_t left, std::int64_t top, std::int64_t right,
                      std::int64_t bottom) {
    p.dl += left, p.dt += top, p.dr -= right, p.db -= bottom;
    (p.mirrorX ? p.sr : p.sl) += p.mirrorX ? -left : left;
    (p.mirrorX ? p.sl : p.sr) -= p.mirrorX ? -right : right;
    (p.mirrorY ? p.sb : p.st) += p.mirrorY ? -top : top;
    (p.mirrorY ? p.st : p.sb) -= p.mirrorY ? -bottom : bottom;
  };
  cutDest(std::max<std::int64_t>(0, clip.Left - p.dl), std::max<std::int64_t>(0, clip.Top - p.dt),
          std::max<std::int64_t>(0, p.dr - clip.Right),
          std::max<std::int64_t>(0, p.db - clip.Bottom));

  auto cutSource = [&p](std::int64_t left, std::int64_t top, std::int64_t right,
                        std::int64_t bottom) {
    p.sl += left, p.st += top, p.sr -= right, p.sb -= bottom;
    (p.mirrorX ? p.dr : p.dl) += p.mirrorX ? -left : left;
    (p.mirrorX ? p.dl : p.dr) -= p.mirrorX ? -right : right;
    (p.mirrorY ? p.db : p.dt) += p.mirrorY ? -top : top;
    (p.mirrorY ? p.dt : p.db) -= p.mirrorY ? -bottom : bottom;
  };
  cutSource(std::max<std::int64_t>(0, -p.sl), std::max<std::int64_t>(0, -p.st),
            std::max<std::int64_t>(0, p.sr - source.width_),
            std::max<std::int64_t>(0, p.sb - source.height_));
  return p;
}

void TDirectDrawSurface::DoDraw(int x, int y, TRect sourceRect, const TDirectDrawSurface* source,
                                bool transparent, const TRect& clip) {
  if (source == nullptr) return;
  const DrawPlan p = PlanDraw(x, y, sourceRect, *source, clip);
  if (p.Empty()) return;

  const int w = static_cast<int>(p.dr - p.dl);
  const int h = static_cast<int>(p.db - p.dt);
  const int dl = static_cast<int>(p.dl);
  const int dt = static_cast<int>(p.dt);
  const std::uint16_t key = source->colorKey_;
  // A surface drawn onto itself may share a picture: taking the copy first keeps
  // `source` reading what this copy writes, as an own surface does.
  OwnPixels();
  if (source == this) {
    SettleFill();
  } else if (owedRows_ > 0) {
    for (int row = dt; row < dt + h; ++row) OweLess(row, dl, dl + w, !transparent);
  }
  const std::uint16_t* sourcePixels = source->Pixels();
  for (int row = 0; row < h; ++row) {
    const int srcY = static_cast<int>(p.mirrorY ? p.sb - 1 - row : p.st + row);
    const std::uint16_t* src = sourcePixels + static_cast<std::size_t>(srcY) * source->pitch_;
    std::uint16_t* dst = pixels_.data() + static_cast<std::size_t>(dt + row) * width_ + dl;
    if (!p.mirrorX) {
      src += p.sl;
      if (!transparent) {
        std::copy_n(src, w, dst);
      } else {
        const KeySpan span = source->KeySpanOfRow(srcY);
        const int from = std::max(0, span.first - static_cast<int>(p.sl));
        const int to = std::min(w, span.last - static_cast<int>(p.sl));
        // A select rather than a branch, so the compiler can copy many pixels at once.
        for (int i = from; i < to; ++i) dst[i] = src[i] != key ? src[i] : dst[i];
      }
    } else {
      for (int i = 0; i < w; ++i) {
        const std::uint16_t px = src[p.sr - 1 - i];
        if (!transparent || px != key) dst[i] = px;
      }
    }
  }
}

TRect TDirectDrawSurface::RotatedBox(int x, int y, int width, int height, TRect sourceRect,
                                     const TDirectDrawSurface* source, double pivotX, double pivotY,
                                     int angle) const {
  if (source == nullptr || width_ == 0 || height_ == 0 || source->width_ == 0 ||
      source->height_ == 0 || width == 0 || height == 0)
    return TRect{};
  if (sourceRect.Left < 0 || sourceRect.Top < 0 || sourceRect.Right > source->width_ ||
      sourceRect.Bottom > source->height_ || sourceRect.Width() <= 0 || sourceRect.Height() <= 0)
    return TRect{};
  const auto& table = Cosines().value;
  const double cosA = table[static_cast<unsigned>(angle) & 0xFF];
  const double sinA = table[(static_cast<unsigned>(angle) + 192) & 0xFF];
  const double originX = width * pivotX;
  const double originY = height * pivotY;

  // Destination box from the four corners of the scaled pattern.
  int minX = x, maxX = x, minY = y, maxY = y;
  bool first = true;
  for (int corner = 0; corner < 4; ++corner) {
    const double a = (corner & 1) ? width : 0;
    const double b = (corner & 2) ? height : 0;
    const double c = std::trunc(a - originX);
    const double d = std::trunc(b - originY);
    const int px = x + static_cast<int>(std::trunc(c * cosA - d * sinA));
    const int py = y + static_cast<int>(std::trunc(c * sinA + d * cosA));
    if (first) {
      minX = maxX = px, minY = maxY = py, first = false;
    } else {
      minX = std::min(minX, px), maxX = std::max(maxX, px);
      minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
  }
  minX = std::max(minX, 0), minY = std::max(minY, 0);
  maxX = std::min(maxX, width_ - 1), maxY = std::min(maxY, height_ - 1);
  if (maxX < minX || maxY < minY) return TRect{};
  return TRect{minX, minY, maxX + 1, maxY + 1};
}

void TDirectDrawSurface::DoDrawRotated(int x, int y, int width, int height, TRect sourceRect,
                                       const TDirectDrawSurface* source, double pivotX,
                                       double pivotY, bool transparent, int angle,
                                       const TRect& clip) {
  const TRect whole = RotatedBox(x, y, width, height, sourceRect, source, pivotX, pivotY, angle);
  const TRect box = Intersect(whole, clip);
  if (EmptyRect(box)) return;
  // The walk starts at the whole box's left edge even when clipped: the steps add up
  // exactly as they would, so every pixel drawn is the one a whole copy draws.
  const int minX = whole.Left;
  const auto& table = Cosines().value;
  const double cosA = table[static_cast<unsigned>(angle) & 0xFF];
  const double sinA = table[(static_cast<unsigned>(angle) + 192) & 0xFF];
  const double originX = width * pivotX;
  const double originY = height * pivotY;

  // Walk the source in 16.16 fixed point: the inverse rotation by -angle,
  // scaled from the drawn size back to the source rectangle.
  const double scaleX = static_cast<double>(sourceRect.Width()) / width;
  const double scaleY = static_cast<double>(sourceRect.Height()) / height;
  const std::int64_t limitA = static_cast<std::int64_t>(sourceRect.Width()) << 16;
  const std::int64_t limitB = static_cast<std::int64_t>(sourceRect.Height()) << 16;
  const std::int64_t stepA = std::llround(cosA * scaleX * 65536.0);
  const std::int64_t stepB = std::llround(-sinA * scaleY * 65536.0);
  const std::uint16_t key = source->colorKey_;
  Own();
  // Taken after Own: a surface turned onto itself then reads its own pixels.
  const std::uint16_t* sourcePixels = source->Pixels();
  const std::size_t sourcePitch = static_cast<std::size_t>(source->pitch_);
  for (int dy = box.Top; dy < box.Bottom; ++dy) {
    // Pixel centres are sampled, so a quarter turn lands whole pixels exactly
    // and the walk never sits on the picture's edge.
    const double u = minX - x + 0.5;
    const double v = dy - y + 0.5;
    std::int64_t a = std::llround(((u * cosA + v * sinA) + originX) * scaleX * 65536.0);
    std::int64_t b = std::llround(((-u * sinA + v * cosA) + originY) * scaleY * 65536.0);
    std::uint16_t* dst = pixels_.data() + static_cast<std::size_t>(dy) * width_;
    a += stepA * (box.Left - minX);
    b += stepB * (box.Left - minX);
    for (int dx = box.Left; dx < box.Right; ++dx, a += stepA, b += stepB) {
      if (a < 0 || b < 0 || a >= limitA || b >= limitB) continue;
      const int sx = sourceRect.Left + static_cast<int>(a >> 16);
      const int sy = sourceRect.Top + static_cast<int>(b >> 16);
      const std::uint16_t p = sourcePixels[static_cast<std::size_t>(sy) * sourcePitch + sx];
      if (!transparent || p != key) dst[dx] = p;
    }
  }
}

std::uint16_t TDirectDrawSurface::MatchColor(TColor color) {
  return Rgb565FromRgb(ColorToRgb(color));
}

void TDirectDrawSurface::LoadPictureRect(const TGraphic& graphic, TRect sourceRect) {
  BeforeChange();
  const bool inside =
      sourceRect.Left >= 0 && sourceRect.Top >= 0 && sourceRect.Right <= graphic.Width() &&
      sourceRect.Bottom <= graphic.Height() && sourceRect.Width() > 0 && sourceRect.Height() > 0;
  if (inside) {
    owed_.clear();
    owedRows_ = 0;
    keySpans_.clear();
    pixels_.clear();
    pixels_.shrink_to_fit();
    width_ = sourceRect.Width();
    height_ = sourceRect.Height();
    pitch_ = graphic.Width();
    picture_ = graphic.Pixels();
    viewOffset_ = static_cast<std::size_t>(sourceRect.Top) * graphic.Width() + sourceRect.Left;
    return;
  }
  SetSize(sourceRect.Width(), sourceRect.Height());
  const Rgb565Image& image = graphic.Image();
  for (int row = 0; row < height_; ++row) {
    const int sy = sourceRect.Top + row;
    if (sy < 0 || sy >= image.height) continue;
    for (int col = 0; col < width_; ++col) {
      const int sx = sourceRect.Left + col;
      if (sx < 0 || sx >= image.width) continue;
      SetPixel(col, row, image.At(sx, sy));
    }
  }
}

}  // namespace brakkon::engine
