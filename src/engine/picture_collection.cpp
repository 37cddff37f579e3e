// Picture items cut into patterns, their collection with name look-up and
// archive loading, and the image list that binds a collection to a display.
#include "engine/picture_collection.h"

#include <fmt/printf.h>

#include <algorithm>

#include "engine/byte_reader.h"
#include "engine/component_reader.h"
#include "engine/dxdraw.h"
#include "engine/errors.h"
#include "platform/platform.h"

namespace brakkon::engine {

namespace {

using Store = std::shared_ptr<const platform::IFileView>;

// `Picture` of an item as a stream sees it: its picture data is a defined
// property. With a store holding the stream, the pixels wait there until drawn.
class PictureStreamObject : public TStreamObject {
 public:
  // Holds the store by reference: the shared_ptr handed to Read outlives this object, which exists
  // only inside Read's inner block.
  PictureStreamObject(TPicture& picture, const Store& store) : picture_(picture), store_(store) {}
  void DefineProperties(TPropertyList& properties) override {
    // ReadData with a non-null store keeps the picture's bytes in that store and decodes them when
    // first read; with a null store it decodes them here.
    properties.Binary(
        "Data", [this](std::span<const std::uint8_t> data) { picture_.ReadData(data, store_); });
  }

 private:
  TPicture& picture_;
  const Store& store_;
};

class ItemStreamObject : public TStreamObject {
 public:
  // The nested picture stream object writes into this item's own TPicture, so reading `Picture`
  // fills the item directly.
  ItemStreamObject(TPictureCollectionItem& item, const Store& store)
      : item_(item), picture_(item.Picture(), store) {}
  void DefineProperties(TPropertyList& properties) override {
    // Each setter writes straight into the item. SetName relinks it in the collection's name
    // index, and SetTransparentColor re-keys any surfaces it already has.
    TPictureCollectionItem& item = item_;
    properties.String("Name", [&item](const std::string& name) { item.SetName(name); });
    properties.Integer("PatternHeight", [&item](std::int32_t v) { item.PatternHeight = v; });
    properties.Integer("PatternWidth", [&item](std::int32_t v) { item.PatternWidth = v; });
    properties.Object("Picture", &picture_);
    properties.Integer("SkipHeight", [&item](std::int32_t v) { item.SkipHeight = v; });
    properties.Integer("SkipWidth", [&item](std::int32_t v) { item.SkipWidth = v; });
    properties.Boolean("SystemMemory", [&item](bool v) { item.SystemMemory = v; });
    properties.Boolean("Transparent", [&item](bool v) { item.Transparent = v; });
    properties.Color("TransparentColor", [&item](TColor c) { item.SetTransparentColor(c); });
  }

 private:
  TPictureCollectionItem& item_;
  PictureStreamObject picture_;
};

// The root's `List`: the collection of items, with its colour table.
class ListStreamObject : public TStreamObject, public TCollectionTarget {
 public:
  ListStreamObject(TPictureCollection& collection, const Store& store)
      : collection_(collection), store_(store) {}
  void DefineProperties(TPropertyList& properties) override {
    // Reads one U32 for each of the 256 entries, in table order.
    properties.Binary("ColorTable", [this](std::span<const std::uint8_t> data) {
      ByteReader in(data);
      for (std::uint32_t& entry : collection_.ColorTable) entry = in.U32();
    });
  }
  // Empties the collection and its name index before the stream's items are added.
  void ClearItems() override { collection_.Clear(); }
  std::unique_ptr<TStreamObject> AddItem() override {
    // Each streamed item appends a fresh item. Its address stays put as the vector grows, since
    // items_ holds unique_ptrs.
    return std::make_unique<ItemStreamObject>(collection_.Add(), store_);
  }

 private:
  TPictureCollection& collection_;
  const Store& store_;
};

// The temporary root an image archive is read into.
class PictureCollectionComponent : public TStreamObject {
 public:
  PictureCollectionComponent(TPictureCollection& collection, const Store& store)
      : list_(collection, store) {}
  void DefineProperties(TPropertyList& properties) override {
    DefineComponentRootProperties(properties);
    // `list_` serves both as the stream object and as the target that clears and adds items.
    properties.Collection("List", list_, &list_);
  }

 private:
  ListStreamObject list_;
};

}  // namespace

TPictureCollectionItem::TPictureCollectionItem(TPictureCollection& collection)
    : collection_(collection) {}

TPictureCollectionItem::~TPictureCollectionItem() = default;

void TPictureCollectionItem::SetName(std::string_view name) {
  // The index is keyed by name, so the item leaves its old chain before the name changes.
  // Relinking at the chain head is what makes look-up find the last item given a name.
  collection_.index_.Unlink(*this);
  name_ = std::string(name);
  collection_.index_.Link(*this);
}

void TPictureCollectionItem::SetTransparentColor(TColor color) {
  // Kept for surfaces built later. Existing surfaces get the colour converted to their RGB565 key.
  transparentColor_ = color;
  for (const auto& surface : surfaces_) {
    surface->SetTransparentColor(surface->MatchColor(color));
  }
}

int TPictureCollectionItem::Index() const {
  // Linear search by address, so each call costs O(Count). The result is -1 for an item no longer
  // in the list.
  for (int i = 0; i < collection_.Count(); ++i) {
    if (collection_.items_[i].get() == this) return i;
  }
  return -1;
}

int TPictureCollectionItem::Width() const {
  return PatternWidth > 0 ? PatternWidth : picture_.Width();
}

int TPictureCollectionItem::Height() const {
  return PatternHeight > 0 ? PatternHeight : picture_.Height();
}

TPictureCollectionItem::Layout TPictureCollectionItem::ComputeLayout() const {
  Layout layout;
  // 64-bit so that adding a skip to a width cannot overflow. Example: picture 100x40, PatternWidth
  // 30, PatternHeight 40, SkipWidth 5 gives cell 35, cols (100+5)/35 = 3, rows 40/40 = 1, so 3
  // patterns at lefts 0, 35 and 70, the last ending at 100.
  const std::int64_t pw = picture_.Width();
  const std::int64_t ph = picture_.Height();
  const std::int64_t w = Width();
  const std::int64_t h = Height();
  // An empty picture gives count 0, so nothing is built or drawn.
  if (pw <= 0 || ph <= 0) return layout;
  layout.width = static_cast<int>(w);
  layout.height = static_cast<int>(h);
  // A pattern the size of the picture is the single pattern, and any skips are ignored.
  if (w == pw && h == ph) {
    layout.count = 1;
    layout.cols = 1;
    layout.cellWidth = pw;
    layout.cellHeight = ph;
    return layout;
  }
  // A negative skip makes patterns overlap; it still cuts patterns as long as
  // a cell keeps at least one pixel, and the last one of a row then ends at
  // or inside the picture's edge, since cols * cell <= picture + skip.
  const std::int64_t cellWidth = w + SkipWidth;
  const std::int64_t cellHeight = h + SkipHeight;
  // Example with a negative skip: width 10 and SkipWidth -2 on a 30-wide picture give cell 8 and
  // cols 28/8 = 3. The last pattern spans 16..26.
  if (cellWidth <= 0 || cellHeight <= 0) return Layout{};
  const std::int64_t cols = std::max<std::int64_t>(0, (pw + SkipWidth) / cellWidth);
  const std::int64_t rows = std::max<std::int64_t>(0, (ph + SkipHeight) / cellHeight);
  if (cols == 0 || rows == 0) return Layout{};
  layout.cellWidth = cellWidth;
  layout.cellHeight = cellHeight;
  // Cells are at least one pixel, so the count never exceeds the picture's pixels.
  layout.cols = static_cast<int>(cols);
  layout.count = static_cast<int>(cols * rows);
  return layout;
}

int TPictureCollectionItem::PatternCount() const {
  return ActiveLayout().count;
}

TRect TPictureCollectionItem::PatternRect(int index) const {
  const Layout layout = ActiveLayout();
  if (index < 0 || index >= layout.count) return TRect{};
  // Example: with cols 3, index 4 is column 1, row 1, at (cellWidth, cellHeight). The rectangle is
  // always the pattern size, not the cell size.
  const std::int64_t left = (index % layout.cols) * layout.cellWidth;
  const std::int64_t top = (index / layout.cols) * layout.cellHeight;
  return Bounds(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), layout.width,
                layout.height);
}

const TDirectDrawSurface* TPictureCollectionItem::PatternSurface(int index) const {
  // The index is checked against the layout the surface was built with. Every valid index then
  // returns the same whole-picture surface.
  if (surfaces_.empty() || index < 0 || index >= built_.count) return nullptr;
  return surfaces_.front().get();
}

void TPictureCollectionItem::Draw(TDirectDrawSurface& dest, int x, int y, int patternIndex) const {
  if (!initialized_) return;
  const TDirectDrawSurface* surface = PatternSurface(patternIndex);
  if (surface == nullptr) return;
  // Recorded so ReleaseUndrawn keeps this picture's decoded pixels while it is being drawn.
  drawnFrame_ = collection_.dxDraw_->FrameCount();
  // The pattern's rectangle is the source rectangle on the whole-picture surface.
  dest.Draw(x, y, PatternRect(patternIndex), surface, Transparent);
}

void TPictureCollectionItem::DrawRotated(TDirectDrawSurface& dest, int x, int y, int width,
                                         int height, int patternIndex, double pivotX, double pivotY,
                                         int angle) const {
  if (!initialized_) return;
  const TDirectDrawSurface* surface = PatternSurface(patternIndex);
  if (surface == nullptr) return;
  drawnFrame_ = collection_.dxDraw_->FrameCount();
  dest.DrawRotated(x, y, width, height, PatternRect(patternIndex), surface, pivotX, pivotY,
                   Transparent, angle);
}

void TPictureCollectionItem::BuildSurfaces() {
  const TGraphic* graphic = picture_.Graphic();
  if (graphic == nullptr) return;
  // An item built before the display was up initialises itself here once the collection has one.
  if (!initialized_) {
    if (collection_.Initialized()) Initialize();
    if (!initialized_) return;
  }
  ReleaseSurfaces();
  const Layout layout = ComputeLayout();
  // No surface is kept when the layout has no patterns, so PatternSurface then returns null.
  if (layout.count == 0) return;
  // One surface per picture: every pattern's rectangle is its place in the picture.
  auto surface = std::make_unique<TDirectDrawSurface>();
  // A rectangle lying inside the picture makes the surface show the picture's shared pixels rather
  // than copy them.
  surface->LoadPictureRect(*graphic, TRect{0, 0, graphic->Width(), graphic->Height()});
  surface->SetTransparentColor(surface->MatchColor(transparentColor_));
  surfaces_.push_back(std::move(surface));
  // built_ freezes the layout, so later changes to the pattern fields leave rectangles consistent
  // with this surface.
  built_ = layout;
}

void TPictureCollectionItem::ReleaseSurfaces() {
  surfaces_.clear();
  // Resetting built_ lets ActiveLayout fall back to computing from the current fields.
  built_ = Layout{};
}

void TPictureCollectionItem::Initialize() {
  // Surfaces are not rebuilt here; that waits for BuildSurfaces (Restore).
  ReleaseSurfaces();
  initialized_ = collection_.Initialized();
}

void TPictureCollectionItem::Finalize() {
  ReleaseSurfaces();
  initialized_ = false;
}

TPictureCollection::TPictureCollection() = default;

TPictureCollection::~TPictureCollection() = default;

TPictureCollectionItem& TPictureCollection::Items(int index) {
  if (index < 0 || index >= Count()) {
    throw EListError(fmt::sprintf("List index out of bounds (%d)", index));
  }
  return *items_[index];
}

TPictureCollectionItem& TPictureCollection::Add() {
  // Linked under its empty name. Reading the name through SetName relinks it.
  items_.push_back(std::make_unique<TPictureCollectionItem>(*this));
  TPictureCollectionItem& item = *items_.back();
  index_.Link(item);
  return item;
}

void TPictureCollection::Delete(int index) {
  TPictureCollectionItem& item = Items(index);
  // Unlinked before erasing, because erasing destroys the item the index points at.
  index_.Unlink(item);
  items_.erase(items_.begin() + index);
}

void TPictureCollection::Clear() {
  items_.clear();
  index_.Clear();
}

TPictureCollectionItem* TPictureCollection::Find(std::string_view name) {
  // Only Add and SetName link items, both of them TPictureCollectionItems, so the cast holds.
  return static_cast<TPictureCollectionItem*>(index_.Find(name));
}

TPictureCollectionItem& TPictureCollection::ItemByName(std::string_view name) {
  TPictureCollectionItem* item = Find(name);
  if (item == nullptr) throw EPictureCollectionError(fmt::sprintf("Image '%s' not found", name));
  return *item;
}

void TPictureCollection::LoadArchive(const std::string& fileName) {
  // The whole file is held in memory and used as the store, so pictures decode from it lazily.
  LoadArchive(std::make_shared<platform::HeldBytes>(ReadFileBytes(fileName)));
}

void TPictureCollection::LoadArchiveBytes(std::span<const std::uint8_t> bytes) {
  // No store: every picture is decoded while the archive is read.
  Read(bytes, nullptr);
}

void TPictureCollection::LoadArchive(const std::shared_ptr<const platform::IFileView>& file) {
  Read(file->Bytes(), file);
  // Reading touched a little of every picture's bytes, which are not read again until drawn.
  file->Evict();
}

void TPictureCollection::Read(std::span<const std::uint8_t> bytes,
                              const std::shared_ptr<const platform::IFileView>& store) {
  // Replaces every item. Destroying the old ones releases their surfaces.
  Clear();
  {
    // The stream objects live only in this block; they hold a reference to `store`.
    PictureCollectionComponent root(*this, store);
    ReadComponentResource(bytes, root);
  }
  // A collection already bound to a display gets no further notification, so the new items are
  // initialised and built now.
  if (Initialized()) {
    for (const auto& item : items_) item->Initialize();
    Restore();
  }
}

void TPictureCollection::InitializeFor(TDXDraw* dxDraw) {
  // Old surfaces belong to the previous display, so they are released before rebinding.
  for (const auto& item : items_) item->ReleaseSurfaces();
  dxDraw_ = dxDraw;
  // Example: a non-null display that is not yet initialised still fails here and raises.
  initialized_ = dxDraw != nullptr && dxDraw->Initialized();
  if (!initialized_) {
    // Items must not keep building for a display that is not there.
    for (const auto& item : items_) item->Finalize();
    throw EPictureCollectionError(fmt::sprintf("%s cannot be initialized", "TPictureCollection"));
  }
  for (const auto& item : items_) item->Initialize();
}

void TPictureCollection::Restore() {
  for (const auto& item : items_) item->BuildSurfaces();
}

void TPictureCollection::Finalize() {
  for (const auto& item : items_) item->Finalize();
  dxDraw_ = nullptr;
  initialized_ = false;
}

void TPictureCollection::ReleaseUndrawn(std::uint64_t frame) {
  // A frame that is the one on the screen still draws every picture it shows,
  // so a picture left out this long belongs to another screen.
  for (const auto& item : items_) {
    const TGraphic* graphic = item->picture_.Graphic();
    // Unsigned frame counts: an item drawn at frame 50 is released at frame 151, since 101 > 100.
    // Released pixels are decoded again by the next read.
    if (graphic != nullptr && graphic->Pixels() && frame - item->drawnFrame_ > kKeptFrames)
      graphic->Pixels()->Release();
  }
}

TDXImageList::TDXImageList() = default;

TDXImageList::~TDXImageList() {
  // Unregistering keeps the display from calling a lambda that captures a destroyed list.
  if (dxDraw_ != nullptr) dxDraw_->UnRegisterNotifyEvent(listenerId_);
}

void TDXImageList::SetDXDraw(TDXDraw* dxDraw) {
  // Rebinding to the same display would otherwise finalise and rebuild every surface.
  if (dxDraw == dxDraw_) return;
  if (dxDraw_ != nullptr) {
    dxDraw_->UnRegisterNotifyEvent(listenerId_);
    // Surfaces built for the old display go with it.
    items_.Finalize();
  }
  dxDraw_ = dxDraw;
  listenerId_ = 0;
  if (dxDraw_ == nullptr) return;
  listenerId_ = dxDraw_->RegisterNotifyEvent([this](TDXDraw& sender, TDXDrawNotifyType type) {
    switch (type) {
      case TDXDrawNotifyType::dxntInitialize:
        items_.InitializeFor(&sender);
        break;
      case TDXDrawNotifyType::dxntRestore:
        items_.Restore();
        break;
      case TDXDrawNotifyType::dxntFinalize:
        items_.Finalize();
        break;
      case TDXDrawNotifyType::dxntFlip:
        // Each flip checks which pictures have gone undrawn, using the display's current frame
        // count.
        items_.ReleaseUndrawn(sender.FrameCount());
        break;
      case TDXDrawNotifyType::dxntDestroying:
        items_.Finalize();
        // Unregisters from inside the callback and clears dxDraw_, so the destructor does not
        // unregister a second time.
        sender.UnRegisterNotifyEvent(listenerId_);
        dxDraw_ = nullptr;
        listenerId_ = 0;
        break;
      default:
        break;
    }
  });
  // A display that is already up sends no initialise notification of its own.
  if (dxDraw_->Initialized()) {
    // Initialise, then Restore: surfaces can be built only once the items are initialised.
    items_.InitializeFor(dxDraw_);
    items_.Restore();
  }
}

}  // namespace brakkon::engine
