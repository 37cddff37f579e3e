// The baked sound archive, read back through the component reader: the 18 effects
// with their flags, WAVE images that parse under the game's reader rules, lengths
// near the designed ones, audible content and seamless loops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "build_paths.h"
#include "engine/byte_reader.h"
#include "engine/component_reader.h"

namespace brakkon::engine {
namespace {

// Baked output root from the build; the sound archive is Res/Sounds.dxw beneath it.
const std::string kDataDir = BRAKKON_BAKED_DATA_DIR;

// One decoded entry. Defaults stay until the reader calls a property callback, so an entry without
// MaxPlayingCount keeps −1 and fails the check for 1.
struct SoundItem {
  std::string name;
  bool looped = false;
  int maxPlayingCount = -1;
  std::vector<std::uint8_t> wave;
};

// Target of the nested Wave object: it copies the bytes of the binary WAVE property into the
// shared item.
class WaveObject : public TStreamObject {
 public:
  // Keeps a reference, so the item must outlive this object; the deque in LoadSounds owns the
  // items for the whole read.
  explicit WaveObject(SoundItem& item) : item_(item) {}
  void DefineProperties(TPropertyList& p) override {
    p.Binary("WAVE",
             [this](std::span<const std::uint8_t> d) { item_.wave.assign(d.begin(), d.end()); });
  }

 private:
  SoundItem& item_;
};

// Maps the item properties onto a SoundItem through callbacks. Wave is routed to its own
// WaveObject, which is bound to the same item.
class ItemObject : public TStreamObject {
 public:
  explicit ItemObject(SoundItem& item) : item_(item), wave_(item) {}
  void DefineProperties(TPropertyList& p) override {
    p.String("Name", [this](std::string n) { item_.name = std::move(n); });
    p.Boolean("Looped", [this](bool v) { item_.looped = v; });
    p.Integer("MaxPlayingCount", [this](std::int32_t v) { item_.maxPlayingCount = v; });
    p.Object("Wave", &wave_);
  }

 private:
  SoundItem& item_;
  WaveObject wave_;
};

// Collection target for List: ClearItems empties the deque, and each AddItem appends one entry and
// returns an ItemObject bound to it.
class ListObject : public TStreamObject, public TCollectionTarget {
 public:
  explicit ListObject(std::deque<SoundItem>& items) : items_(items) {}
  void DefineProperties(TPropertyList&) override {}
  void ClearItems() override { items_.clear(); }
  // A deque is used because emplace_back leaves existing elements in place, so references held by
  // earlier ItemObjects stay valid as more items are added.
  std::unique_ptr<TStreamObject> AddItem() override {
    items_.emplace_back();
    return std::make_unique<ItemObject>(items_.back());
  }

 private:
  std::deque<SoundItem>& items_;
};

class RootObject : public TStreamObject {
 public:
  explicit RootObject(std::deque<SoundItem>& items) : list_(items) {}
  // The root's only property is the List collection; list_ is passed as both arguments.
  void DefineProperties(TPropertyList& p) override { p.Collection("List", list_, &list_); }

 private:
  ListObject list_;
};

// Reads the whole file in 64 KiB chunks. A file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  std::uint8_t buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

// Parses the archive into the deque through RootObject, checks the root class name, then copies
// the entries out in file order.
std::vector<SoundItem> LoadSounds() {
  std::deque<SoundItem> items;
  RootObject root(items);
  const std::vector<std::uint8_t> bytes = ReadFile(kDataDir + "/Res/Sounds.dxw");
  TReader::RootRecord record = ReadComponentResource(bytes, root);
  EXPECT_EQ(record.className, "TWaveCollectionComponent");
  return std::vector<SoundItem>(items.begin(), items.end());
}

struct ParsedWave {
  std::vector<std::uint8_t> format;
  std::vector<std::int16_t> samples;
  std::vector<std::string> chunks;
};

// The game's reader: "RIFF" len "WAVE", then chunks up to the first zero identifier
// or the end; no pad bytes; a data chunk past the end is an error.
bool ParseWave(const std::vector<std::uint8_t>& w, ParsedWave& out, std::string& error) {
  // Little-endian 32-bit value at a byte offset. The loop condition at + 8 ≤ size keeps both
  // header reads in range.
  auto u32 = [&](std::size_t at) {
    return std::uint32_t{w[at]} | std::uint32_t{w[at + 1]} << 8 | std::uint32_t{w[at + 2]} << 16 |
           std::uint32_t{w[at + 3]} << 24;
  };
  if (w.size() < 12 || std::memcmp(w.data(), "RIFF", 4) != 0 ||
      std::memcmp(w.data() + 8, "WAVE", 4) != 0) {
    error = "Wave is invalid";
    return false;
  }
  std::size_t at = 12;
  while (at + 8 <= w.size()) {
    std::string id(reinterpret_cast<const char*>(w.data() + at), 4);
    // The identifier is tested as a whole word. Stopping here leaves at on that header, so
    // anything from there on fails the trailing check below.
    if (u32(at) == 0) break;
    std::uint32_t len = u32(at + 4);
    at += 8;
    // A chunk whose stated length runs past the buffer fails with the reader's own message.
    if (at + len > w.size()) {
      error = "Stream read error";
      return false;
    }
    out.chunks.push_back(id);
    if (id == "fmt ") out.format.assign(w.begin() + at, w.begin() + at + len);
    if (id == "data") {
      // An odd data length drops its last byte, and samples are copied in host byte order.
      out.samples.resize(len / 2);
      std::memcpy(out.samples.data(), w.data() + at, len / 2 * 2);
    }
    // No pad byte follows an odd chunk; e.g. a 3-byte chunk whose header starts at 12 moves at to
    // 23, not 24.
    at += len;
  }
  if (at != w.size()) {
    error = "trailing bytes after the last chunk";
    return false;
  }
  return true;
}

struct Design {
  const char* name;
  bool looped;
  double seconds;
  double peakDb;  // designed peak level
};

// Row order must match the archive order, because the flags test pairs items with rows by index.
const Design kDesign[] = {
    {"Button_Pressed", false, 0.070, -3},
    {"Button_Activated", false, 0.045, -15},
    {"EngineStart", false, 1.2, -3},
    {"Engine", true, 1.0, -15},
    {"EngineAccel", false, 0.9, -3},
    {"Shot", true, 0.25, -3},
    {"WallExplosion", false, 0.6, -3},
    {"CarExplosion", false, 1.3, -3},
    {"Spike", false, 0.7, -3},
    {"Water", false, 0.6, -3},
    {"Stone", false, 0.25, -3},
    {"Rabbit", false, 0.3, -3},
    {"ScoreGet", false, 0.3, -3},
    {"BonusGet", false, 0.6, -3},
    {"BonusLost", false, 0.6, -3},
    {"Tick", false, 0.04, -3},
    {"LevelFinish", false, 1.5, -3},
    {"GameOver", false, 1.8, -3},
};

TEST(BakedSounds, ArchiveHoldsTheEighteenEffectsWithTheirFlags) {
  std::vector<SoundItem> items = LoadSounds();
  ASSERT_EQ(items.size(), std::size(kDesign));
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(kDesign[i].name);
    EXPECT_EQ(items[i].name, kDesign[i].name);
    EXPECT_EQ(items[i].looped, kDesign[i].looped);
    // Every effect is limited to one playing instance.
    EXPECT_EQ(items[i].maxPlayingCount, 1);
  }
}

TEST(BakedSounds, WavesParseAndSoundAsDesigned) {
  for (const SoundItem& item : LoadSounds()) {
    const Design* d = nullptr;
    for (const Design& x : kDesign) {
      if (item.name == x.name) d = &x;
    }
    ASSERT_NE(d, nullptr) << item.name;
    SCOPED_TRACE(item.name);
    ParsedWave wave;
    std::string error;
    ASSERT_TRUE(ParseWave(item.wave, wave, error)) << error;
    EXPECT_EQ(wave.chunks, (std::vector<std::string>{"fmt ", "data"}));
    // The whole 16-byte format chunk must match this table byte for byte.
    const std::uint8_t pcm16Mono22050[16] = {1,    0,    1, 0, 0x22, 0x56, 0,  0,
                                             0x44, 0xAC, 0, 0, 2,    0,    16, 0};
    EXPECT_EQ(wave.format, std::vector<std::uint8_t>(pcm16Mono22050, pcm16Mono22050 + 16));

    // The rate is 22050 samples per second, and the margin is ±20%; e.g. Tick's 0.04 s allows
    // about 706 to 1058 samples.
    const double seconds = wave.samples.size() / 22050.0;
    EXPECT_NEAR(seconds, d->seconds, d->seconds * 0.2);
    double peak = 0, energy = 0;
    for (std::int16_t s : wave.samples) {
      peak = std::max(peak, std::fabs(s / 32768.0));
      energy += (s / 32768.0) * (s / 32768.0);
    }
    // Peak in decibels relative to 32768, within 1 dB of the design; e.g. −3 dB is a peak near
    // 0.708, about 23200.
    EXPECT_NEAR(20 * std::log10(peak), d->peakDb, 1.0);
    const double rms = std::sqrt(energy / wave.samples.size());
    // RMS of at least 5% of the peak rejects waves that are mostly silence.
    EXPECT_GT(rms, peak * 0.05) << "mostly silent";

    if (d->looped) {
      // The jump across the loop point is no larger than the sound's own steps.
      double largestStep = 0;
      for (std::size_t i = 1; i < wave.samples.size(); ++i) {
        // Adding 0.0 turns the integer difference into a double for fabs.
        largestStep = std::max(largestStep, std::fabs(wave.samples[i] - wave.samples[i - 1] + 0.0));
      }
      double wrap = std::fabs(wave.samples.front() - wave.samples.back() + 0.0);
      // The wrap from the last sample back to the first may be at most half the largest step
      // inside the sound.
      EXPECT_LE(wrap, largestStep * 0.5);
    } else {
      // One-shots end in silence, so a restart does not click.
      EXPECT_LT(std::abs(wave.samples.back()), 200);
    }
  }
}

TEST(BakedSounds, TickIsOverBeforeTheNextBonusStep) {
  for (const SoundItem& item : LoadSounds()) {
    if (item.name != "Tick") continue;
    ParsedWave wave;
    std::string error;
    ASSERT_TRUE(ParseWave(item.wave, wave, error));
    // 22050 × 50 / 1000 = 1102 samples, i.e. 50 ms, truncated in integer arithmetic.
    EXPECT_LE(wave.samples.size(), 22050u * 50 / 1000);
  }
}

}  // namespace
}  // namespace brakkon::engine
