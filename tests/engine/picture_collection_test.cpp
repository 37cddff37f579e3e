// Picture items and their collection: pattern cutting, drawing, look-up by
// name, archive loading and the binding to the display's notifications.
#include "engine/picture_collection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/archive_writer.h"
#include "engine/dxdraw.h"
#include "engine/errors.h"
#include "platform/headless/headless_platform.h"

namespace brakkon::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every pixel a different colour that survives the conversion to 16 bits.
RgbImage Numbered(int width, int height) {
  // Red rises by 8 and green by 4 per step, with blue fixed at 0x08, so the bits the 5-6-5
  // conversion drops are zero and Rgb565FromRgb comparisons hold exactly.
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.At(x, y) = (static_cast<std::uint32_t>(x * 8 % 256) << 16) |
                       (static_cast<std::uint32_t>(y * 4 % 256) << 8) | 0x08;
    }
  }
  return image;
}

// A pattern size of 0 means the whole width or height; the cell-grid cases show 0 by 0 giving one
// pattern covering the full picture.
ImageArchiveItem Item(const std::string& name, RgbImage image, int patternWidth = 0,
                      int patternHeight = 0) {
  ImageArchiveItem item;
  item.name = name;
  item.image = std::move(image);
  item.patternWidth = patternWidth;
  item.patternHeight = patternHeight;
  return item;
}

// Picture data starts with a length byte and the class name, followed by that class's own data.
Bytes PictureData(const std::string& className, const Bytes& data) {
  Bytes b = {static_cast<std::uint8_t>(className.size())};
  b.insert(b.end(), className.begin(), className.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// An archive of one item written property by property.
Bytes OneItemArchive(const std::function<void(TComponentWriter&)>& properties) {
  TComponentWriter writer("IMAGES", "TPictureCollectionComponent", "");
  writer.PropertyName("List");
  writer.BeginCollection();
  writer.BeginItem();
  properties(writer);
  writer.EndItem();
  writer.EndCollection();
  return writer.Finish();
}

// A display that is up, with an image list bound to it.
struct Display {
  platform::HeadlessVideo video;
  TDXDraw draw{video};
  TDXImageList list;
  Display() {
    list.SetDXDraw(&draw);
    draw.Initialize();
  }
};

// Per axis, the count is (picture - pattern) / (pattern + skip) + 1 when the cell is wider than 0
// and the pattern fits: for 256 wide, 64 wide and skip 1, (256 - 64) / 65 + 1 = 3, and the last
// starts at 2 * 65 = 130; the two axes multiply, giving 5 * 5 = 25 for the 64 by 64 case.
TEST(PictureItem, PatternCountsAndRectanglesFollowTheCellGrid) {
  struct Case {
    int pictureWidth, pictureHeight, patternWidth, patternHeight, skipWidth, skipHeight;
    int count;
    TRect lastRect;
  };
  // With skip -5 the cell is 5 wide: (50 - 10) / 5 + 1 = 9 across times 5 down gives 45; skip -10
  // makes the cell 0 and skip -15 makes it negative, and both cut nothing.
  const std::vector<Case> cases = {
      {256, 64, 64, 64, 0, 0, 4, {192, 0, 256, 64}},
      {256, 64, 64, 64, 1, 0, 3, {130, 0, 194, 64}},
      {100, 50, 0, 0, 0, 0, 1, {0, 0, 100, 50}},
      {100, 50, 0, 0, 5, 5, 1, {0, 0, 100, 50}},
      {64, 32, 32, 0, 0, 0, 2, {32, 0, 64, 32}},
      {64, 64, 10, 10, 2, 3, 25, {48, 52, 58, 62}},
      // The last cell holds a whole pattern but only part of its skip.
      {102, 35, 30, 35, 5, 0, 3, {70, 0, 100, 35}},
      {50, 50, 60, 60, 0, 0, 0, {}},
      // A negative skip overlaps the patterns; the last one still ends inside the picture.
      {50, 50, 10, 10, -5, 0, 45, {40, 40, 50, 50}},
      {50, 50, 10, 10, 0, -9, 205, {40, 40, 50, 50}},
      // A cell of no pixels cuts nothing.
      {50, 50, 10, 10, -10, 0, 0, {}},
      {50, 50, 10, 10, -15, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.pictureWidth << "x" << c.pictureHeight << " by " << c.patternWidth << "x"
                 << c.patternHeight << " skip " << c.skipWidth << "," << c.skipHeight);
    ImageArchiveItem item =
        Item("P", Numbered(c.pictureWidth, c.pictureHeight), c.patternWidth, c.patternHeight);
    item.skipWidth = c.skipWidth;
    item.skipHeight = c.skipHeight;
    const Bytes archive = WriteImageArchive({item});

    // The count comes from the picture alone, so a collection never bound to a display already
    // gives it.
    TPictureCollection unbound;
    unbound.LoadArchiveBytes(archive);
    EXPECT_EQ(unbound.Items(0).PatternCount(), c.count) << "before surfaces exist";

    Display display;
    display.list.Items().LoadArchiveBytes(archive);
    const TPictureCollectionItem& loaded = display.list.Items().Items(0);
    EXPECT_EQ(loaded.PatternCount(), c.count);
    EXPECT_EQ(loaded.PatternRect(c.count - 1), c.lastRect);
    // A pattern surface exists exactly when at least one pattern was cut.
    EXPECT_EQ(loaded.PatternSurface(0) != nullptr, c.count > 0);
  }
}

TEST(PictureItem, DrawCopiesOnePatternAndNothingOutsideThePatterns) {
  Display display;
  const RgbImage image = Numbered(256, 64);
  display.list.Items().LoadArchiveBytes(WriteImageArchive({Item("Strip", image, 64, 64)}));
  TPictureCollectionItem& strip = display.list.Items().ItemByName("Strip");
  ASSERT_TRUE(strip.Initialized());
  // Width and Height are the pattern's 64, not the picture's 256.
  EXPECT_EQ(strip.Width(), 64);
  EXPECT_EQ(strip.Height(), 64);

  TDirectDrawSurface dest(100, 100);
  // Indices below 0, or at or past PatternCount, give an empty rect and no surface, and both draw
  // calls leave the destination untouched, as the scan of every pixel checks.
  for (int index : {-1, 4, 1000}) {
    EXPECT_EQ(strip.PatternRect(index), TRect{}) << index;
    EXPECT_EQ(strip.PatternSurface(index), nullptr) << index;
    strip.Draw(dest, 0, 0, index);
    strip.DrawRotated(dest, 50, 50, 64, 64, index, 0.5, 0.5, 0);
  }
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) ASSERT_EQ(dest.Pixel(x, y), 0) << x << "," << y;
  }

  // Pattern 2 starts at picture column 128, so placed at (10, 20) its far corner (191, 63) lands
  // on (73, 83), and column 74 stays untouched.
  strip.Draw(dest, 10, 20, 2);
  EXPECT_EQ(dest.Pixel(10, 20), Rgb565FromRgb(image.At(128, 0)));
  EXPECT_EQ(dest.Pixel(73, 83), Rgb565FromRgb(image.At(191, 63)));
  EXPECT_EQ(dest.Pixel(74, 20), 0);
  EXPECT_EQ(dest.Pixel(9, 20), 0);

  TDirectDrawSurface rotated(100, 100);
  // With the trailing arguments all 0, the pattern's top-left pixel lands on the given point.
  strip.DrawRotated(rotated, 10, 20, 64, 64, 2, 0, 0, 0);
  EXPECT_EQ(rotated.Pixel(10, 20), Rgb565FromRgb(image.At(128, 0)));
}

TEST(PictureItem, TransparentColourFromTheArchiveKeysTheSurface) {
  // Its red and blue bytes are equal, so fuchsia reads the same as 0x00RRGGBB and as a TColor.
  constexpr std::uint32_t kFuchsia = 0xFF00FF;  // as 0x00RRGGBB
  RgbImage image(4, 1);
  image.pixels = {kFuchsia, 0xFF0000, kFuchsia, 0x00FF00};
  // The identifier matches without regard to case, and the item is found as "keyed" although it is
  // named "Keyed".
  for (const char* ident : {"clFuchsia", "CLfuchsia"}) {
    Display display;
    display.list.Items().LoadArchiveBytes(OneItemArchive([&](TComponentWriter& w) {
      w.PropertyName("Name");
      w.String("Keyed");
      w.PropertyName("Picture.Data");
      w.Binary(EncodeDib24PictureData(image));
      w.PropertyName("TransparentColor");
      w.Identifier(ident);
    }));
    TPictureCollectionItem& item = display.list.Items().ItemByName("keyed");
    EXPECT_EQ(item.TransparentColor(), 0xFF00FFu);
    // Transparent is true although the archive never wrote it.
    EXPECT_TRUE(item.Transparent);

    TDirectDrawSurface dest(4, 1);
    dest.Fill(0x1234);
    item.Draw(dest, 0, 0, 0);
    // Fuchsia pixels leave the destination's 0x1234 in place; the red one is copied.
    EXPECT_EQ(dest.Pixel(0, 0), 0x1234);
    EXPECT_EQ(dest.Pixel(1, 0), Rgb565FromRgb(0xFF0000));
    EXPECT_EQ(dest.Pixel(2, 0), 0x1234);

    // A new key applies to the surface that already exists.
    item.SetTransparentColor(0x0000FF);  // clRed as TColor
    dest.Fill(0x1234);
    item.Draw(dest, 0, 0, 0);
    EXPECT_EQ(dest.Pixel(0, 0), Rgb565FromRgb(kFuchsia));
    EXPECT_EQ(dest.Pixel(1, 0), 0x1234);

    // With Transparent switched off, the key is ignored and every pixel is copied.
    item.Transparent = false;
    item.Draw(dest, 0, 0, 0);
    EXPECT_EQ(dest.Pixel(1, 0), Rgb565FromRgb(0xFF0000));
  }

  Display system;
  system.list.Items().LoadArchiveBytes(OneItemArchive([&](TComponentWriter& w) {
    w.PropertyName("Picture.Data");
    w.Binary(EncodeDib24PictureData(image));
    w.PropertyName("TransparentColor");
    w.Identifier("clBtnFace");
  }));
  // A system colour identifier keeps its TColor value with the top byte set, rather than an RGB
  // colour.
  EXPECT_EQ(system.list.Items().Items(0).TransparentColor(), 0xFF00000Fu);
}

// Lookup ignores case, and of two items with one name, the later one in the archive wins.
TEST(PictureCollection, ItemByNameIgnoresCaseAndFindsTheLastNamed) {
  TPictureCollection collection;
  collection.LoadArchiveBytes(
      WriteImageArchive({Item("Car1_Active", Numbered(4, 4)), Item("Twin", Numbered(2, 2)),
                         Item("Other", Numbered(3, 3)), Item("TWIN", Numbered(5, 5))}));
  ASSERT_EQ(collection.Count(), 4);
  EXPECT_EQ(&collection.ItemByName("car1_active"), &collection.Items(0));
  EXPECT_EQ(&collection.ItemByName("CAR1_ACTIVE"), &collection.Items(0));
  EXPECT_EQ(&collection.ItemByName("twin"), &collection.Items(3));
  EXPECT_EQ(collection.Items(3).Index(), 3);

  // Renaming puts the item at the head of its chain; deleting unlinks it.
  collection.Items(1).SetName("Twin");
  // After item 1 is given the name it already had, it is found first, ahead of item 3.
  EXPECT_EQ(&collection.ItemByName("Twin"), &collection.Items(1));
  // Deleting shifts later items down: the 5-by-5 twin moves from index 3 to 2, and its Index
  // follows.
  collection.Delete(1);
  EXPECT_EQ(collection.ItemByName("Twin").Picture().Width(), 5);
  EXPECT_EQ(collection.Items(2).Index(), 2);
  collection.Delete(2);
  // With both twins gone, Find gives null for the name, where ItemByName throws, as below.
  EXPECT_EQ(collection.Find("twin"), nullptr);

  try {
    collection.ItemByName("Car1_Activ");
    ADD_FAILURE() << "no error";
  } catch (const EPictureCollectionError& e) {
    EXPECT_STREQ(e.what(), "Image 'Car1_Activ' not found");
  }
  try {
    // Two items remain, so index 2 is past the end.
    collection.Items(2);
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
}

// The item loads with its name but no graphic; building surfaces then cuts no pattern despite
// PatternWidth 8, and drawing leaves the destination black.
TEST(PictureCollection, UnknownPictureClassLeavesTheItemWithoutPicture) {
  Display display;
  display.list.Items().LoadArchiveBytes(OneItemArchive([](TComponentWriter& w) {
    w.PropertyName("Name");
    w.String("Meta");
    w.PropertyName("PatternWidth");
    w.Integer(8);
    w.PropertyName("Picture.Data");
    w.Binary(PictureData("TMetafile", {1, 2, 3, 4}));
  }));
  TPictureCollectionItem& item = display.list.Items().ItemByName("Meta");
  EXPECT_EQ(item.Picture().Graphic(), nullptr);
  item.BuildSurfaces();
  EXPECT_EQ(item.PatternCount(), 0);
  EXPECT_EQ(item.PatternSurface(0), nullptr);
  TDirectDrawSurface dest(8, 8);
  item.Draw(dest, 0, 0, 0);
  EXPECT_EQ(dest.Pixel(0, 0), 0);
}

TEST(PictureCollection, EmptyListLeavesTheCollectionEmptyAndKeepsTheColourTable) {
  TComponentWriter writer("IMAGES", "TPictureCollectionComponent", "");
  Bytes table(1024);
  table[4] = 0x11;  // entry 1: blue
  table[5] = 0x22;
  table[6] = 0x33;
  // A property other than the list, written before it, is accepted.
  writer.PropertyName("Tag");
  writer.Integer(5);
  writer.PropertyName("List.ColorTable");
  writer.Binary(table);
  writer.PropertyName("List");
  writer.BeginCollection();
  writer.EndCollection();
  TPictureCollection collection;
  collection.LoadArchiveBytes(WriteImageArchive({Item("Old", Numbered(2, 2))}));
  // The second load replaces the first: the old item is gone even though the new list is empty.
  collection.LoadArchiveBytes(writer.Finish());
  EXPECT_EQ(collection.Count(), 0);
  EXPECT_EQ(collection.Find("Old"), nullptr);
  // Table bytes 0x11, 0x22, 0x33 at entry 1 read back little-endian as 0x332211.
  EXPECT_EQ(collection.ColorTable[1], 0x332211u);
}

TEST(PictureCollection, FailedLoadKeepsTheItemsReadSoFar) {
  TComponentWriter writer("IMAGES", "TPictureCollectionComponent", "");
  writer.PropertyName("List");
  writer.BeginCollection();
  writer.BeginItem();
  writer.PropertyName("Name");
  writer.String("First");
  writer.EndItem();
  writer.BeginItem();
  // The misspelt property fails the load after the first item has already been added.
  writer.PropertyName("Nmae");
  writer.String("Second");
  writer.EndItem();
  writer.EndCollection();
  TPictureCollection collection;
  try {
    collection.LoadArchiveBytes(writer.Finish());
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Error reading .Nmae: Property Nmae does not exist");
  }
  EXPECT_NE(collection.Find("First"), nullptr);
}

TEST(PictureCollection, LoadArchiveReadsFilesAndNamesThoseItCannotOpen) {
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / "picture_collection_test";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "Res1.dxg").string();
  WriteFileBytes(file, WriteImageArchive({Item("MainMenuBackground", Numbered(8, 6))}));

  TPictureCollection collection;
  collection.LoadArchive(file);
  EXPECT_EQ(collection.ItemByName("MainMenuBackground").Picture().Width(), 8);

  const std::string missing = (dir / "Missing.dxg").string();
  // A missing file and a directory both raise EFOpenError, with the path quoted and the platform's
  // reason after it.
  for (const std::string& path : {missing, dir.string()}) {
    try {
      collection.LoadArchive(path);
      ADD_FAILURE() << path;
    } catch (const EFOpenError& e) {
      const std::string prefix = "Cannot open file \"" + path + "\". ";
      EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
      EXPECT_GT(std::string(e.what()).size(), prefix.size()) << "the platform's reason";
    }
  }
  // Loaded again, the missing file's reason includes the standard text for a missing file.
  try {
    collection.LoadArchive(missing);
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos);
  }
}

TEST(ImageList, SurfacesLiveWhileTheDisplayIsInitialised) {
  platform::HeadlessVideo video;
  auto draw = std::make_unique<TDXDraw>(video);
  TDXImageList list;
  // Loading before the display is bound and up computes the patterns but builds no surfaces.
  list.Items().LoadArchiveBytes(WriteImageArchive({Item("A", Numbered(8, 8), 4, 4)}));
  TPictureCollectionItem& item = list.Items().Items(0);
  // Binding to a display that is not yet initialised builds nothing; Initialize then builds every
  // pattern surface, index 3 being the last of the four 4-by-4 cells.
  list.SetDXDraw(draw.get());
  EXPECT_FALSE(item.Initialized());
  EXPECT_EQ(item.PatternSurface(0), nullptr);

  draw->Initialize();
  EXPECT_TRUE(list.Items().Initialized());
  EXPECT_EQ(list.Items().DXDraw(), draw.get());
  EXPECT_TRUE(item.Initialized());
  EXPECT_NE(item.PatternSurface(3), nullptr);

  // Finalize drops the surfaces, but the count, worked out from the picture, stays.
  draw->Finalize();
  EXPECT_FALSE(item.Initialized());
  EXPECT_FALSE(list.Items().Initialized());
  EXPECT_EQ(item.PatternSurface(0), nullptr);
  EXPECT_EQ(item.PatternCount(), 4) << "computed from the picture";

  draw->Initialize();
  EXPECT_NE(item.PatternSurface(0), nullptr);

  // Loading while the display is up builds the surfaces at once.
  list.Items().LoadArchiveBytes(WriteImageArchive({Item("B", Numbered(8, 8))}));
  EXPECT_TRUE(list.Items().Items(0).Initialized());
  EXPECT_NE(list.Items().Items(0).PatternSurface(0), nullptr);

  // Destroying the display unbinds the list and releases the surfaces built for it.
  draw.reset();
  EXPECT_EQ(list.DXDraw(), nullptr);
  EXPECT_FALSE(list.Items().Initialized());
  EXPECT_EQ(list.Items().Items(0).PatternSurface(0), nullptr);
}

TEST(ImageList, BindingToADisplayAlreadyUpBuildsAndUnbindingReleases) {
  platform::HeadlessVideo video;
  TDXDraw draw(video);
  draw.Initialize();
  TDXImageList list;
  list.Items().LoadArchiveBytes(WriteImageArchive({Item("A", Numbered(8, 8))}));
  list.SetDXDraw(&draw);
  EXPECT_NE(list.Items().Items(0).PatternSurface(0), nullptr);
  // Unbinding releases the surfaces and stops listening, so a later re-initialise of that display
  // builds nothing.
  list.SetDXDraw(nullptr);
  EXPECT_EQ(list.Items().Items(0).PatternSurface(0), nullptr);
  draw.Finalize();
  draw.Initialize();
  EXPECT_EQ(list.Items().Items(0).PatternSurface(0), nullptr) << "no longer listening";
}

TEST(ImageList, PicturesOfAMappedFileAreDecodedWhenDrawnAndLetGoWhenLongUndrawn) {
  Display display;
  const RgbImage often = Numbered(16, 8);
  const RgbImage once = Numbered(4, 4);
  auto file = std::make_shared<platform::HeadlessFileView>(
      WriteImageArchive({Item("Often", often), Item("Once", once)}));
  // Loaded from a mapped file, surfaces are cut from the sizes without decoding the pixels;
  // evictions counts what the file let go, which is 1 after the load.
  display.list.Items().LoadArchive(file);
  TPictureCollectionItem& shownOften = display.list.Items().ItemByName("Often");
  TPictureCollectionItem& shownOnce = display.list.Items().ItemByName("Once");
  const auto decoded = [](const TPictureCollectionItem& item) {
    return item.Picture().Graphic()->Pixels()->IsDecoded();
  };
  EXPECT_NE(shownOften.PatternSurface(0), nullptr);
  EXPECT_FALSE(decoded(shownOften)) << "surfaces are cut without the pixels";
  EXPECT_EQ(file->evictions, 1) << "what reading the archive touched";

  // Frames as the game makes them: the same list of copies is the frame on the
  // screen already, and is not composed again.
  TDirectDrawSurface& back = display.draw.Surface();
  // As in the game, an unchanged journal takes FlipUnchanged, yet the pictures drawn into it still
  // count as drawn.
  const auto frame = [&](bool withOnce) {
    back.BeginJournal();
    back.Fill(0);
    shownOften.Draw(back, 0, 0, 0);
    if (withOnce) shownOnce.Draw(back, 20, 0, 0);
    if (back.EndJournal()) {
      display.draw.Flip();
    } else {
      display.draw.FlipUnchanged();
    }
  };
  frame(true);
  EXPECT_TRUE(decoded(shownOften));
  EXPECT_TRUE(decoded(shownOnce));
  // Once is drawn only in the first frame; after kKeptFrames frames in all it is still decoded,
  // and one more frame lets it go.
  for (std::uint64_t i = 1; i < TPictureCollection::kKeptFrames; ++i) frame(false);
  EXPECT_TRUE(decoded(shownOnce)) << "drawn in one of the last frames kept";
  frame(false);
  EXPECT_FALSE(decoded(shownOnce));
  EXPECT_TRUE(decoded(shownOften)) << "drawn into every frame, composed or not";

  // Drawing Once again decodes it anew, and the pixels match the source; the file has now let go
  // once after the load and once after each of three decodings, Often's one and Once's two.
  frame(true);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(back.Pixel(x, y), Rgb565FromRgb(often.At(x, y))) << x << "," << y;
      if (x < 4 && y < 4) {
        ASSERT_EQ(back.Pixel(20 + x, y), Rgb565FromRgb(once.At(x, y)));
      }
    }
  }
  EXPECT_EQ(file->evictions, 4) << "after each decoding";
}

// InitializeFor refuses both a missing display and one not initialised, leaving the collection
// uninitialised, so Restore builds no surfaces.
TEST(PictureCollection, CannotBeInitialisedWithoutAnInitialisedDisplay) {
  platform::HeadlessVideo video;
  TDXDraw draw(video);
  TPictureCollection collection;
  collection.LoadArchiveBytes(WriteImageArchive({Item("A", Numbered(4, 4))}));
  for (TDXDraw* display : {static_cast<TDXDraw*>(nullptr), &draw}) {
    try {
      collection.InitializeFor(display);
      ADD_FAILURE() << "no error";
    } catch (const EPictureCollectionError& e) {
      EXPECT_STREQ(e.what(), "TPictureCollection cannot be initialized");
    }
    EXPECT_FALSE(collection.Initialized());
    collection.Restore();
    EXPECT_EQ(collection.Items(0).PatternSurface(0), nullptr);
  }
}

}  // namespace
}  // namespace brakkon::engine
