// brakkon --play on the headless platform: where a recording comes from, what is refused,
// and a playback seen from outside (how long it runs, what it leaves on the disk).
#include "shell/playback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "build_paths.h"
#include "platform/headless/headless_platform.h"

namespace brakkon::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTickMs = 30;
// Three crashes at full speed: the race ends by itself after 1,335 ticks.
const std::string kGameOver = "seed 0\ncar 1\n0 up\n";
constexpr std::uint32_t kGameOverTicks = 1335;

// A folder of its own with the baked data and saves, entered for the test.
class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ =
        fs::temp_directory_path() / ("brakkon-playback-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_ / "Data");
    fs::current_path(dir_);
    const fs::path baked = BRAKKON_BAKED_DATA_DIR;
    fs::create_directory_symlink(baked / "Res", "Data/Res");
    fs::create_directory_symlink(baked / "Music", "Data/Music");
    fs::copy(baked / "Save", "Data/Save", fs::copy_options::recursive);
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static std::string Saves() {
    std::string all;
    for (const auto& entry : fs::directory_iterator("Data/Save")) {
      std::ifstream in(entry.path(), std::ios::binary);
      all += entry.path().filename().string() + ":" +
             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }
  // Plays `script` to its end; the milliseconds the manual clock moved on.
  std::uint32_t Play(const std::string& script) {
    const std::uint32_t start = platform.clock.Milliseconds();
    EXPECT_EQ(shell::RunPlayback(platform, shell::ReadRecording(script, "race.rec")), 0);
    return platform.clock.Milliseconds() - start;
  }

  platform::HeadlessPlatform platform;

 private:
  fs::path previous_;
  fs::path dir_;
};

TEST_F(PlaybackTest, ARecordingComesFromAFileOrAnAddressAndJunkIsRefused) {
  std::ofstream("race.rec") << kGameOver;
  EXPECT_EQ(shell::FetchRecording(platform, "race.rec"), kGameOver);
  platform.http.replies["http://scores.example/cgi/replay.pl?id=7"] = {kGameOver, false};
  EXPECT_EQ(shell::FetchRecording(platform, "http://scores.example/cgi/replay.pl?id=7"), kGameOver);
  platform.http.replies["http://down.example/"] = {"", true};
  struct Case {
    std::string source;
    std::string message;
  };
  for (const Case& c : {Case{"missing.rec", "Cannot read 'missing.rec'"},
                        Case{"http://down.example/x", "Cannot fetch 'http://down.example/x'"}}) {
    try {
      shell::FetchRecording(platform, c.source);
      ADD_FAILURE() << c.source << " was read";
    } catch (const shell::EPlaybackError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
  try {
    shell::ReadRecording("seed 1\nthis is no script\n", "junk.rec");
    ADD_FAILURE() << "junk was read";
  } catch (const shell::EPlaybackError& error) {
    EXPECT_TRUE(
        std::string(error.what()).starts_with("'junk.rec' is not a race recording: junk.rec:2:"))
        << error.what();
  }
}

TEST_F(PlaybackTest, APlaybackRunsAtTheRealSpeedOrFourTimesItAndLeavesTheSavesAlone) {
  const std::string saves = Saves();
  const std::uint32_t real = Play(kGameOver);
  // The menu's slide-in comes first; the race itself runs one tick per interval.
  EXPECT_GE(real, kGameOverTicks * kTickMs);
  EXPECT_LT(real, (kGameOverTicks + 400) * kTickMs);
  EXPECT_EQ(Saves(), saves);
  EXPECT_FALSE(platform.video.frame().empty());

  // Right held from the start: four race ticks an interval.
  platform::HeadlessPlatform fast;
  fast.input.PushKeyDown(platform::vk::kRight);
  const std::uint32_t start = fast.clock.Milliseconds();
  EXPECT_EQ(shell::RunPlayback(fast, shell::ReadRecording(kGameOver, "race.rec")), 0);
  const std::uint32_t quick = fast.clock.Milliseconds() - start;
  EXPECT_LT(quick, real - kGameOverTicks * kTickMs / 2) << "real " << real << " ms";
  EXPECT_EQ(Saves(), saves);

  // Esc ends it at once, before the race has run its course.
  platform::HeadlessPlatform ended;
  ended.input.PushKeyDown(platform::vk::kEscape);
  const std::uint32_t before = ended.clock.Milliseconds();
  EXPECT_EQ(shell::RunPlayback(ended, shell::ReadRecording(kGameOver, "race.rec")), 0);
  EXPECT_LT(ended.clock.Milliseconds() - before, kGameOverTicks * kTickMs / 2);
  EXPECT_EQ(Saves(), saves);
}

}  // namespace
}  // namespace brakkon::test
