// Playing an uploaded race in a process of its own.
#include "server/race_check.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>

#include "records/replay_script.h"
#include "replay/replay_runner.h"

namespace brakkon::server {
namespace {

// More than an upload may hold, so a longer input is seen as such.
constexpr std::size_t kMaxInputBytes = (std::size_t{1} << 20) + 1;
// Plays one uploaded recording with the replay runner inside the child process and prints how it
// ended on standard output. RunRaceCheck reads its options, sets a kernel processor-time limit,
// enters the race data folder, reads the recording from standard input and hands it to
// PlayRecording. It then prints the resulting PlaybackFacts through FormatFacts. PlayRecording
// guards processor time on its own by reading the process clock only once every
// kTicksBetweenClockReads calls of the runner's keepGoing callback.
constexpr int kTicksBetweenClockReads = 256;

// Measures processor time used by the whole process, in seconds, not wall-clock time.
double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <typename Number>
bool ParseWhole(const std::string& text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Accepts only a whole string of digits with a positive value: "12" passes, while "12s", "" and
  // "0" fail.
  return error == std::errc() && end == text.data() + text.size() && number > 0;
}

}  // namespace

PlaybackFacts PlayRecording(const std::string& recording, const CheckLimits& limits) {
  PlaybackFacts facts;
  replay::ReplayScript script;
  try {
    // A script the parser rejects becomes kUnreadable with the parser's message, and nothing is
    // played.
    script = replay::ParseReplayScript(recording, "race");
  } catch (const replay::ReplayScriptError& error) {
    facts.end = PlaybackEnd::kUnreadable;
    facts.detail = error.what();
    return facts;
  }
  // Taken after parsing, so only the playback counts against cpuSeconds.
  const double started = ProcessSeconds();
  bool outOfTime = false;
  int sinceClockRead = 0;
  replay::ReplayOptions options;
  options.tickLimit = limits.tickLimit;
  options.openTable = true;
  options.leaveFiles = true;
  // The counter makes the clock read happen on the 256th, 512th, and so on, call. Example: with
  // cpuSeconds 10, a read 10.3 s past started sets outOfTime, and the false return stops the run.
  options.keepGoing = [&] {
    if (++sinceClockRead < kTicksBetweenClockReads) return true;
    sinceClockRead = 0;
    outOfTime = ProcessSeconds() - started > limits.cpuSeconds;
    return !outOfTime;
  };
  try {
    const replay::ReplayOutcome outcome = replay::RunReplay(script, options);
    facts.score = outcome.score;
    facts.state = outcome.state;
    facts.ticks = outcome.ticks;
    switch (outcome.end) {
      case replay::ReplayEnd::kRaceOver:
        facts.end = PlaybackEnd::kRaceOver;
        break;
      case replay::ReplayEnd::kScriptEnd:
        facts.end = PlaybackEnd::kScriptEnd;
        break;
      case replay::ReplayEnd::kTickLimit:
        facts.end = PlaybackEnd::kTickLimit;
        break;
      case replay::ReplayEnd::kStopped:
        // outOfTime tells the time guard's stop apart from any other stop, which becomes kFailed
        // with no detail.
        facts.end = outOfTime ? PlaybackEnd::kCpuLimit : PlaybackEnd::kFailed;
        break;
      case replay::ReplayEnd::kTimerStopped:
      case replay::ReplayEnd::kGameClosed:
        facts.end = PlaybackEnd::kFailed;
        facts.detail = "the game stopped during the race";
        break;
    }
  } catch (const std::exception& error) {
    // If RunReplay itself threw, score, state and ticks keep their zero defaults.
    facts.end = PlaybackEnd::kFailed;
    facts.detail = error.what();
  }
  return facts;
}

int RunRaceCheck(const std::vector<std::string>& args) {
  std::string dataDir;
  CheckLimits limits;
  // Index 0 is skipped; options come as name/value pairs from index 1, so a complete list has an
  // odd length, which the usage check below requires.
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
    const std::string& name = args[i];
    const std::string& value = args[i + 1];
    // An unknown name or a bad value ends at once with status 2; a repeated option overwrites the
    // earlier value.
    const bool ok = name == "--data"    ? (dataDir = value, !value.empty())
                    : name == "--ticks" ? ParseWhole(value, limits.tickLimit)
                    : name == "--cpu"   ? ParseWhole(value, limits.cpuSeconds)
                                        : false;
    if (!ok) {
      std::fprintf(stderr, "check-race: bad argument '%s'\n", name.c_str());
      return 2;
    }
  }
  if (args.size() % 2 == 0 || dataDir.empty()) {
    std::fprintf(stderr, "usage: brakkon-scored check-race --data DIR [--ticks N] [--cpu S]\n");
    return 2;
  }
  // The clock the playback reads is the check's own guard; this one also stops a loop that
  // never gets back to it. It may be refused in a sandbox, which the guard makes up for.
  const rlim_t soft = static_cast<rlim_t>(limits.cpuSeconds) + 2;
  // With the default 10 s, the soft limit is 12 s and the hard limit 14 s; the kernel sends
  // SIGXCPU at the soft limit and kills at the hard one, and the parent reads both as kCpuLimit.
  const rlimit cpu{soft, soft + 2};
  setrlimit(RLIMIT_CPU, &cpu);
  PlaybackFacts facts;
  std::error_code error;
  // The error_code overload reports failure without throwing; the facts then stay kFailed with
  // this detail, and no recording is read.
  std::filesystem::current_path(dataDir, error);
  if (error) {
    facts.detail = "cannot enter the race data folder: " + error.message();
  } else {
    std::string recording;
    recording.reserve(1 << 16);
    char buffer[1 << 16];
    std::size_t got = 0;
    // Stops at end of input or once at least kMaxInputBytes are held; the last 64 KiB chunk may
    // overshoot the bound.
    while (recording.size() < kMaxInputBytes &&
           (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
      recording.append(buffer, got);
    }
    facts = PlayRecording(recording, limits);
  }
  std::printf("%s\n", FormatFacts(facts).c_str());
  // Exits with 1 when the answer line could not be flushed.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace brakkon::server
