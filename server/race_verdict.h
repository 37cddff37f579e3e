// Judging an uploaded race: what a playback of it showed, the verdict that follows, and
// the child process that plays it, so that a race the game's code cannot survive costs
// one check and never the server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/score_store.h"

namespace brakkon::server {

// The bounds of one check. A race of an hour is about 120,000 ticks, so only a race that
// never ends meets the tick limit.
struct CheckLimits {
  std::int64_t tickLimit = 2'000'000;
  int cpuSeconds = 10;
};

// How a playback ended, as the child reports it.
enum class PlaybackEnd {
  kRaceOver,    // the game left the race by itself
  kScriptEnd,   // the recording ends with the race still open
  kTickLimit,   // CheckLimits::tickLimit ticks ran
  kCpuLimit,    // the processor time ran out
  kUnreadable,  // not a race recording; detail says why
  kFailed,      // the child died, gave no answer or overran its wall-clock bound
};

struct PlaybackFacts {
  PlaybackEnd end = PlaybackEnd::kFailed;
  std::int32_t score = 0;  // Race.Score at the end
  std::int32_t state = 0;  // the game state after the race (71: the name entry)
  std::int64_t ticks = 0;  // race ticks played
  std::string detail;      // one line, for kUnreadable and kFailed
  bool operator==(const PlaybackFacts&) const = default;
};

// The child's one-line answer, and reading it back; a line that is not one gives kFailed.
std::string FormatFacts(const PlaybackFacts& facts);
PlaybackFacts ParseFacts(std::string_view line);

struct Verdict {
  RaceVerdict verdict = RaceVerdict::kRefused;
  std::string reason;  // empty for kVerified
};

// Verified when the race reaches the name entry with exactly the record's score.
Verdict Judge(const PlaybackFacts& facts, std::int32_t claimedScore, const CheckLimits& limits);

// "recorded with other race data" when the recording's first line names race data other
// than `fingerprint`; none when it names the same, none at all, or the server has none.
std::optional<Verdict> CheckRaceData(std::string_view recording, std::string_view fingerprint);

// 1230 -> "1,230".
std::string GroupedNumber(std::int64_t number);

// Plays `recording` in a child process: `program` run as `program check-race --data DIR
// --ticks N --cpu S`, the recording on its standard input, its facts on its standard
// output. The child is killed past a wall-clock bound well beyond its processor time.
PlaybackFacts PlayInChild(const std::string& program, const std::string& dataDir,
                          const std::string& recording, const CheckLimits& limits);

}  // namespace brakkon::server
