// The random player itself: its log reads back as written, a run replays from
// its log to the same end, and every kept failure replays and now holds.
#include "monkey/monkey.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "build_paths.h"

namespace brakkon::monkey {
namespace {

namespace fs = std::filesystem;

// Each call gets its own temporary folder, named from `name` plus a number from
// std::random_device, next to the baked data folder. Runs that happen at the same time or one
// after another therefore never share saved state, and each test removes its folder when it ends.
MonkeyWorld World(const std::string& name) {
  return {BRAKKON_BAKED_DATA_DIR,
          fs::temp_directory_path() /
              ("brakkon-monkey-test-" + name + "-" + std::to_string(std::random_device{}()))};
}

// Each event must survive format, parse and format again with the same text. Comparing the two
// lines also checks every field without needing an equality operator on MonkeyEvent.
TEST(MonkeyLog, EveryEventReadsBackAsWritten) {
  const std::vector<MonkeyEvent> events = {{MonkeyEvent::Kind::kKeyDown, 13, 13, 1},
                                           {MonkeyEvent::Kind::kMove, -20, 619, 0},
                                           {MonkeyEvent::Kind::kPadAxis, 1, -32768, 0},
                                           {MonkeyEvent::Kind::kQuit, 0, 0, 0},
                                           {MonkeyEvent::Kind::kTicks, 400, 0, 0}};
  for (const MonkeyEvent& event : events) {
    const auto back = ParseEvent(FormatEvent(event));
    ASSERT_TRUE(back.has_value()) << FormatEvent(event);
    EXPECT_EQ(FormatEvent(*back), FormatEvent(event));
  }
  // An unknown kind and a line with too few numbers must both fail to parse rather than give a
  // partial event.
  EXPECT_FALSE(ParseEvent("jump 1 2 3").has_value());
  EXPECT_FALSE(ParseEvent("move 1").has_value());
}

// The first run is made from seed 7 and written to a log. The replay passes the logged events
// instead, with 0 in place of 1500 and no log file, and must end with the same totals.
TEST(MonkeyRun, ARunReplaysFromItsLogToTheSameEnd) {
  const MonkeyWorld world = World("replay");
  const fs::path logPath = world.folder.string() + ".log";
  std::FILE* log = std::fopen(logPath.c_str(), "w");
  ASSERT_NE(log, nullptr);
  MonkeyTotals first;
  const auto failure = RunOnce(world, 7, 1500, nullptr, log, first);
  // The file is closed before ReadLog so that every buffered line has been written.
  std::fclose(log);
  // `failure->what` is only evaluated when the assertion fails, that is, when `failure` holds a
  // value.
  ASSERT_FALSE(failure.has_value()) << failure->what;

  const auto read = ReadLog(logPath);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->seed, 7u);
  // The log holds exactly one line for each event the first run counted.
  EXPECT_EQ(static_cast<std::int64_t>(read->events.size()), first.events);
  MonkeyTotals again;
  EXPECT_FALSE(RunOnce(world, read->seed, 0, &read->events, nullptr, again).has_value());
  EXPECT_EQ(again.ticks, first.ticks);
  EXPECT_EQ(again.ticksByState, first.ticksByState);
  // The error_code overloads keep a failed cleanup from throwing out of the test.
  std::error_code ignored;
  fs::remove_all(world.folder, ignored);
  fs::remove(logPath, ignored);
}

// Each log in regressions/ once ended a run (a crash, a broken invariant).
TEST(MonkeyRun, EveryKeptFailureNowHolds) {
  // The regression logs are read from the source tree, not the build tree, and every file there
  // must parse.
  const fs::path folder = fs::path(BRAKKON_SOURCE_TREE) / "tests" / "monkey" / "regressions";
  const MonkeyWorld world = World("regressions");
  int replayed = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    const auto log = ReadLog(entry.path());
    ASSERT_TRUE(log.has_value());
    MonkeyTotals totals;
    const auto failure = RunOnce(world, log->seed, 0, &log->events, nullptr, totals);
    EXPECT_FALSE(failure.has_value()) << failure->what;
    ++replayed;
  }
  // This keeps an empty or missing regressions folder from passing without replaying anything.
  EXPECT_GT(replayed, 0);
  std::error_code ignored;
  fs::remove_all(world.folder, ignored);
}

}  // namespace
}  // namespace brakkon::monkey
