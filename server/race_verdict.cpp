// Judging an uploaded race, and the child process that plays it.
#include "server/race_verdict.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <vector>

#include "records/recording_header.h"

namespace brakkon::server {
namespace {

// Turns playback results into a one-line text and back, judges them against a record's claimed
// score, and runs the playback as a separate process. PlayInChild spawns this program with
// check-race and feeds the recording through one pipe while draining the answer from another. The
// child writes that answer with FormatFacts, and ParseFacts reads it back; both go through the
// kEndNames table. Judge then maps the facts to a verdict, and CheckRaceData may settle a race
// before any playback when its recording names other race data.
constexpr std::int32_t kNameEntryState = 71;
// What the child may say; anything longer is cut, since only the first line counts.
constexpr std::size_t kMaxAnswerBytes = 4096;

// Names must contain no space, since ParseFacts takes the name up to the first space.
constexpr std::pair<PlaybackEnd, std::string_view> kEndNames[] = {
    {PlaybackEnd::kRaceOver, "over"},         {PlaybackEnd::kScriptEnd, "script-end"},
    {PlaybackEnd::kTickLimit, "tick-limit"},  {PlaybackEnd::kCpuLimit, "cpu-limit"},
    {PlaybackEnd::kUnreadable, "unreadable"}, {PlaybackEnd::kFailed, "failed"},
};

// Keeps the first 300 characters and turns every byte outside printable ASCII, newlines included,
// into a space, so a detail cannot split the answer line: "bad\nfile" gives "bad file".
std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text.substr(0, 300)) line += (c >= ' ' && c <= '~') ? c : ' ';
  return line;
}

PlaybackFacts Failed(std::string detail) {
  PlaybackFacts facts;
  facts.end = PlaybackEnd::kFailed;
  facts.detail = std::move(detail);
  return facts;
}

// Skips spaces, parses a number and advances `text` past it; returns false when no digits follow.
// Example: " 120 71" yields 120 and leaves " 71".
template <typename Number>
bool ReadNumber(std::string_view& text, Number& number) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// Closes the descriptors it holds however the spawn ends.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() {
    // O_CLOEXEC keeps both ends out of the spawned program, which gets only the copies made by the
    // spawn's dup2 actions. On failure both ends stay -1, so Ok is false and the destructor closes
    // nothing.
    if (pipe2(ends, O_CLOEXEC) != 0) ends[0] = ends[1] = -1;
  }
  ~Pipe() {
    Close(0);
    Close(1);
  }
  // Can be called twice, because the end is marked -1 once it is closed.
  void Close(int which) {
    if (ends[which] >= 0) close(ends[which]);
    ends[which] = -1;
  }
  bool Ok() const { return ends[0] >= 0; }
};

}  // namespace

std::string FormatFacts(const PlaybackFacts& facts) {
  // An end missing from kEndNames prints as "failed".
  std::string_view name = "failed";
  for (const auto& [end, text] : kEndNames)
    if (end == facts.end) name = text;
  // Example: kRaceOver, 12345, 71, 98000 and no detail give "over 12345 71 98000 ", with a
  // trailing space that ParseFacts strips back to an empty detail.
  return fmt::format("{} {} {} {} {}", name, facts.score, facts.state, facts.ticks,
                     OneLine(facts.detail));
}

PlaybackFacts ParseFacts(std::string_view line) {
  // Only the first line counts; anything printed after it is dropped.
  if (const std::size_t newline = line.find('\n'); newline != std::string_view::npos) {
    line = line.substr(0, newline);
  }
  const std::size_t space = line.find(' ');
  const std::string_view name = line.substr(0, space);
  PlaybackFacts facts;
  bool known = false;
  for (const auto& [end, text] : kEndNames) {
    if (text == name) {
      facts.end = end;
      known = true;
    }
  }
  // With no space, the numbers cannot be read and the line counts as no answer.
  std::string_view rest = space == std::string_view::npos ? "" : line.substr(space);
  if (!known || !ReadNumber(rest, facts.score) || !ReadNumber(rest, facts.state) ||
      !ReadNumber(rest, facts.ticks)) {
    // A wrong name, or a missing or non-numeric score, state or tick count, gives kFailed, quoting
    // at most 80 characters of the line.
    return Failed(fmt::format("the check gave no answer ('{}')", OneLine(line.substr(0, 80))));
  }
  // Only the one separating space is removed; the detail keeps the rest as written.
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  facts.detail = std::string(rest);
  return facts;
}

// Example: -1234567 gives digits "-1234567" and sign 1; a comma goes before each digit that has a
// multiple of three digits after it, giving "-1,234,567".
std::string GroupedNumber(std::int64_t number) {
  const std::string digits = std::to_string(number);
  const std::size_t sign = number < 0 ? 1 : 0;
  std::string grouped = digits.substr(0, sign);
  for (std::size_t at = sign; at < digits.size(); ++at) {
    if (at > sign && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

Verdict Judge(const PlaybackFacts& facts, std::int32_t claimedScore, const CheckLimits& limits) {
  // Outcomes fixed by the recording itself give kRefuted; the check's own limits and failures give
  // kRefused.
  switch (facts.end) {
    case PlaybackEnd::kRaceOver:
      // The score is compared before the state, so a wrong score is the reason given even when the
      // name entry is missed too.
      if (facts.score != claimedScore) {
        return {RaceVerdict::kRefuted,
                fmt::format("the race ends with {} points, the record says {}",
                            GroupedNumber(facts.score), GroupedNumber(claimedScore))};
      }
      if (facts.state != kNameEntryState) {
        return {RaceVerdict::kRefuted, "the race does not reach the name entry"};
      }
      return {RaceVerdict::kVerified, ""};
    case PlaybackEnd::kScriptEnd:
      return {RaceVerdict::kRefuted,
              fmt::format("the recording ends after {} ticks with the race still open",
                          GroupedNumber(facts.ticks))};
    case PlaybackEnd::kUnreadable:
      return {RaceVerdict::kRefuted, fmt::format("not a race recording: {}", facts.detail)};
    case PlaybackEnd::kTickLimit:
      return {RaceVerdict::kRefused,
              fmt::format("the race did not end within {} ticks", GroupedNumber(limits.tickLimit))};
    case PlaybackEnd::kCpuLimit:
      return {RaceVerdict::kRefused,
              fmt::format("the check took more than {} s of processor time", limits.cpuSeconds)};
    // kFailed, and any value not listed, fall through to the refusal below.
    case PlaybackEnd::kFailed:
      break;
  }
  return {RaceVerdict::kRefused, fmt::format("the check failed: {}", facts.detail)};
}

std::optional<Verdict> CheckRaceData(std::string_view recording, std::string_view fingerprint) {
  // Without a server fingerprint there is nothing to compare.
  if (fingerprint.empty()) return std::nullopt;
  const std::optional<records::RecordingHeader> header =
      records::ParseRecordingHeader(recording.substr(0, recording.find('\n')));
  // Only a readable first line whose non-empty fingerprint differs settles the race here;
  // otherwise nullopt leaves the decision to the playback.
  if (!header || header->fingerprint.empty() || header->fingerprint == fingerprint) {
    return std::nullopt;
  }
  return Verdict{RaceVerdict::kRefuted, "recorded with other race data"};
}

PlaybackFacts PlayInChild(const std::string& program, const std::string& dataDir,
                          const std::string& recording, const CheckLimits& limits) {
  Pipe input;
  Pipe output;
  if (!input.Ok() || !output.Ok()) return Failed(fmt::format("pipe: {}", std::strerror(errno)));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.ends[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output.ends[1], STDOUT_FILENO);
  // The game's own complaints are of no use in the server's log.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string ticks = std::to_string(limits.tickLimit);
  const std::string cpu = std::to_string(limits.cpuSeconds);
  const char* words[] = {program.c_str(), "check-race",  "--data", dataDir.c_str(),
                         "--ticks",       ticks.c_str(), "--cpu",  cpu.c_str()};
  std::vector<char*> argv;
  for (const char* word : words) argv.push_back(const_cast<char*>(word));
  argv.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn returns the error number instead of setting errno, hence strerror(spawned).
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return Failed(fmt::format("cannot start the check: {}", std::strerror(spawned)));
  // The parent drops the child's ends; otherwise its own write end of the output pipe would keep
  // read from ever seeing end of file.
  input.Close(0);
  output.Close(1);
  // Non-blocking, so a recording larger than the pipe buffer cannot stall the loop while the
  // child's answer waits to be drained.
  fcntl(input.ends[1], F_SETFL, O_NONBLOCK);

  // Well past the processor time: a child that sleeps or spins in the kernel still ends.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(2 * limits.cpuSeconds + 20);
  std::size_t written = 0;
  std::string answer;
  bool timedOut = false;
  for (;;) {
    // Closing the input once everything is written gives the child end of file; after that, only
    // the output is polled.
    if (written == recording.size()) input.Close(1);
    pollfd fds[2] = {{output.ends[0], POLLIN, 0}, {input.ends[1], POLLOUT, 0}};
    const nfds_t count = input.ends[1] >= 0 ? 2 : 1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remaining time is recomputed on each round, so repeated wake-ups cannot stretch the
    // deadline.
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    const int ready = poll(fds, count, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    // POLLERR and POLLHUP also lead to a write, so a reader that has gone away shows up as a write
    // error.
    if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t put =
          write(input.ends[1], recording.data() + written, recording.size() - written);
      if (put > 0) {
        written += static_cast<std::size_t>(put);
      } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
        written = recording.size();  // the child stopped reading; its answer says why
      }
    }
    // Reading goes on past kMaxAnswerBytes and discards the excess, so the child does not block on
    // a full output pipe; end of file or a read error ends the loop.
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[1024];
      const ssize_t got = read(output.ends[0], buffer, sizeof buffer);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) break;
      if (answer.size() < kMaxAnswerBytes) answer.append(buffer, static_cast<std::size_t>(got));
    }
  }
  // The child is killed only on the deadline; in every case waitpid reaps it, with EINTR retried.
  if (timedOut) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) {
    return Failed(fmt::format("no answer within {} s", 2 * limits.cpuSeconds + 20));
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    // The processor-time limit the child set on itself, for a loop that never asks the clock.
    if (signal == SIGXCPU || signal == SIGKILL) {
      PlaybackFacts facts;
      facts.end = PlaybackEnd::kCpuLimit;
      return facts;
    }
    return Failed(fmt::format("the playback died of signal {}", signal));
  }
  // A child that exited, whatever its status, is judged by its answer alone; an empty answer gives
  // kFailed.
  return ParseFacts(answer);
}

}  // namespace brakkon::server
