// brakkon-replay: plays a replay script on the headless platform and prints each race tick as
// JSON; or, for testing, plays random races for a while and judges each.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "records/replay_script.h"
#include "replay/command_line.h"
#include "replay/frame_png.h"
#include "replay/replay_runner.h"
#include "replay/soak.h"
#include "shell/form.h"

namespace fs = std::filesystem;
using namespace brakkon::replay;

namespace {

// Exit codes: 0 for a clean run, kExitFailed when the game or a check failed, and kExitUsage for
// bad arguments, unreadable or unparsable scripts, and folders that cannot be entered or made.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Every complaint goes to stderr behind the tool's name, so stdout carries only tick JSON lines or
// soak reports.
void Complain(std::string_view message) {
  fmt::print(stderr, "brakkon-replay: {}\n", message);
}

// The short words each soak race line prints for how its replay ended; "?" is reached only by a
// value outside the enum's six cases.
std::string_view EndName(ReplayEnd end) {
  switch (end) {
    case ReplayEnd::kRaceOver:
      return "over";
    case ReplayEnd::kTickLimit:
      return "tick limit";
    case ReplayEnd::kScriptEnd:
      return "script end";
    case ReplayEnd::kTimerStopped:
      return "timer stopped";
    case ReplayEnd::kGameClosed:
      return "game closed";
    case ReplayEnd::kStopped:
      return "stopped";
  }
  return "?";
}

// Makes --data the working directory; false, having said why, when it cannot.
bool EnterDataFolder(const CommandLine& line) {
  // An empty --data leaves the working directory as it is and counts as success.
  if (line.dataDir.empty()) return true;
  std::error_code error;
  // The error_code overload reports failure through `error` instead of throwing.
  fs::current_path(line.dataDir, error);
  if (error) Complain(fmt::format("cannot enter '{}': {}", line.dataDir, error.message()));
  return !error;
}

// Returns 0 when every race held up, kExitUsage when --data cannot be entered, and kExitFailed on
// the first failure, after saving the failing race's script where one exists.
int Soak(const CommandLine& line) {
  // Fixed before the game's folder becomes the working directory.
  const fs::path failedScript = fs::absolute("brakkon-soak-failed.replay");
  if (!EnterDataFolder(line)) return kExitUsage;
  SoakOptions options;
  options.duration = std::chrono::seconds(line.soakSeconds);
  options.seed = line.soakSeed;
  options.raceTicks = line.tickLimit;
  fmt::print("soak: {} s, seed {}, at most {} ticks a race\n", line.soakSeconds, line.soakSeed,
             line.tickLimit);
  // Flushed so the header appears before the first race runs, and stdout's lines stay in order
  // with stderr's complaints when both go to one place.
  std::fflush(stdout);
  const SoakSummary summary = RunSoak(options, [](const SoakRace& race) {
    fmt::print("race {}: seed {} car {} levels {}-{} ticks {} ({}) sprites {} heap {}\n",
               race.index + 1, race.seed, race.car, race.startLevel, race.lastLevel, race.ticks,
               EndName(race.end), race.maxSprites, race.heapBytes);
    std::fflush(stdout);
  });
  const double wall = std::chrono::duration<double>(summary.wall).count();
  // Play time is race ticks times the tick interval in ms, over 60000 ms a minute; for example,
  // 6000 ticks at 30 ms give 180000 ms, printed as 180.0 minutes only if ticks were 360000, so
  // 6000 ticks print 3.0.
  const double minutes =
      static_cast<double>(summary.ticks) * brakkon::shell::TMForm::kTickIntervalMs / 60000.0;
  fmt::print(
      "soak summary: {} races, {} race ticks = {:.1f} minutes of play in {:.1f} s of wall time\n"
      "soak summary: heap after a race {} bytes first, {} bytes last\n"
      "soak summary: at most {} top-level sprites at once (a race can hold {})\n",
      summary.races, summary.ticks, minutes, wall, summary.heapFirst, summary.heapLast,
      summary.maxSprites, kMaxRaceSprites);
  std::fflush(stdout);
  if (summary.failure.empty()) {
    fmt::print("soak summary: passed\n");
    return 0;
  }
  Complain(fmt::format("soak failed: {}", summary.failure));
  // A heap-growth failure leaves failedScript empty, so only a failing race gets a file and a
  // command that plays it again.
  if (!summary.failedScript.empty()) {
    std::ofstream out(failedScript, std::ios::binary);
    out << summary.failedScript;
    // The rerun command is printed only once the file is fully written; it repeats the race's
    // start level and tick cap and names the script by its absolute path.
    if (out.flush()) {
      const std::string data = line.dataDir.empty() ? "" : " --data " + line.dataDir;
      Complain(fmt::format("that race again: brakkon-replay{} --start-level {} --ticks {} {}", data,
                           summary.failedStartLevel, line.tickLimit, failedScript.string()));
    }
  }
  return kExitFailed;
}

int Run(const CommandLine& line) {
  // A positive soak time takes over the run, and no script file is read.
  if (line.soakSeconds > 0) return Soak(line);
  // Resolved against the starting directory, because entering --data changes the working directory
  // later.
  const fs::path scriptPath = fs::absolute(line.scriptFile);
  std::ifstream in(scriptPath, std::ios::binary);
  if (!in) {
    Complain(fmt::format("cannot read '{}'", line.scriptFile));
    return kExitUsage;
  }
  // Read whole and in binary mode, so the parser sees the file's bytes with no newline
  // translation.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ReplayScript script;
  try {
    // Parse errors are printed as the parser words them, without the tool's prefix.
    script = ParseReplayScript(text, line.scriptFile);
  } catch (const ReplayScriptError& error) {
    fmt::print(stderr, "{}\n", error.what());
    return kExitUsage;
  }

  // Both paths are fixed before the game's folder becomes the working directory.
  fs::path shots;
  if (!line.shotsDir.empty()) {
    shots = fs::absolute(line.shotsDir);
    std::error_code error;
    // An existing folder is not an error; the error code reports any other failure.
    fs::create_directories(shots, error);
    if (error) {
      Complain(fmt::format("cannot make the folder '{}': {}", line.shotsDir, error.message()));
      return kExitUsage;
    }
  }
  if (!EnterDataFolder(line)) return kExitUsage;

  ReplayOptions options;
  options.tickLimit = line.tickLimit;
  options.startLevel = line.startLevel;
  // Each TickRecord becomes one JSON line on stdout.
  options.onTick = [](const TickRecord& record) {
    const std::string json = FormatTickJson(record);
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fputc('\n', stdout);
  };
  if (!shots.empty()) {
    // `shots` is captured by reference; it outlives the lambda because RunReplay finishes before
    // Run returns.
    options.onFrame = [&shots, every = line.shotEvery](
                          std::int64_t tick, const brakkon::platform::HeadlessVideo& video) {
      // Only ticks divisible by shotEvery are saved, tick 0 included (with 5: ticks 0, 5, 10,
      // ...); a frame of zero width is skipped.
      if (tick % every != 0 || video.frameWidth() == 0) return;
      // The tick is padded to six digits (tick 42 gives tick-000042.png), so names sort in tick
      // order.
      const fs::path file = shots / fmt::format("tick-{:06}.png", tick);
      if (!WriteFramePng(file, video.frame(), video.frameWidth(), video.frameHeight())) {
        // The exception leaves RunReplay and reaches the catch below, ending the run with
        // kExitFailed.
        throw std::runtime_error(fmt::format("cannot write '{}'", file.string()));
      }
    };
  }

  ReplayOutcome outcome;
  try {
    outcome = RunReplay(script, options);
  } catch (const std::exception& error) {
    // Tick lines already written go out before the message on stderr.
    std::fflush(stdout);
    Complain(error.what());
    return kExitFailed;
  }
  std::fflush(stdout);
  // A tick limit or script end is complained of but still exits 0 when no problem was found; a
  // stopped timer's problem is already listed here.
  for (const std::string& problem : outcome.problems) Complain(problem);
  switch (outcome.end) {
    case ReplayEnd::kRaceOver:
      break;
    case ReplayEnd::kTickLimit:
      Complain(fmt::format("stopped after {} ticks with the race still open", outcome.ticks));
      break;
    case ReplayEnd::kScriptEnd:
      Complain(
          fmt::format("the script ends after {} ticks with the race still open", outcome.ticks));
      break;
    case ReplayEnd::kTimerStopped:
      return kExitFailed;
    case ReplayEnd::kGameClosed:
      Complain("the game closed during the race");
      return kExitFailed;
    case ReplayEnd::kStopped:
      return kExitFailed;  // the tool asks nothing to stop it
  }
  return outcome.problems.empty() ? 0 : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Views into argv, which lives for the whole program.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  CommandLine line;
  try {
    line = ParseCommandLine(args);
  } catch (const UsageError& error) {
    // Only kUsage's first line, up to and including its newline, follows the message.
    fmt::print(stderr, "brakkon-replay: {}\n{}(--help tells more)\n", error.what(),
               kUsage.substr(0, kUsage.find('\n') + 1));
    return kExitUsage;
  }
  // Help prints the full usage on stdout and exits 0, whatever else was given.
  if (line.help) {
    fmt::print("{}", kUsage);
    return 0;
  }
  return Run(line);
}
