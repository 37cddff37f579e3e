// Records every race of a run as a replay script that plays back to the same end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "io/dx_input.h"

namespace brakkon::shell {

class TMForm;

// A recording that cannot be written; what() names the file.
class ERecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A race longer than this is not kept for the score server: a 5-minute race
// takes a few hundred kilobytes, so only a race left running for days reaches it.
inline constexpr std::size_t kRecordingCapBytes = std::size_t{8} << 20;

// Listens to the form's hooks and writes one script per race, into memory and,
// given a file, to disk as well: the first race to `file`, the n-th to
// `file`.n. The file is written as the race goes and ends with an "end" line
// when the race is over or the recorder goes. Each script starts with
// `headerLine()` (asked once, at the first race) when it gives a line.
// A finished race's script is handed to the form as Records.LastRace, where it
// stays until the next race opens; a race past the cap leaves it empty.
class RaceRecorder {
 public:
  explicit RaceRecorder(std::filesystem::path file = {},
                        std::function<std::string()> headerLine = nullptr,
                        std::size_t capBytes = kRecordingCapBytes);
  ~RaceRecorder();
  RaceRecorder(const RaceRecorder&) = delete;
  RaceRecorder& operator=(const RaceRecorder&) = delete;

  // The hooks' bodies; `form` is the form whose hooks call them.
  void RaceOpened(TMForm& form, std::uint32_t seed);
  void TickStarting(TMForm& form, int lagCount);
  io::TInputStates Refreshed(io::TInputStates states);
  void TickDone(TMForm& form);

  // Where race `number` (1 = the first of the run) is written.
  std::filesystem::path FileFor(int number) const;
  int RacesStarted() const { return races_; }

 private:
  void Write(std::string_view text);
  void Finish(TMForm* form);
  void CheckWritten();

  std::filesystem::path file_;  // empty: memory only
  std::filesystem::path current_;
  std::ofstream out_;
  bool toFile_ = false;  // the current race goes to current_ too
  std::function<std::string()> headerLine_;
  std::optional<std::string> header_;
  std::string memory_;  // the current race's script
  std::size_t capBytes_;
  bool overCap_ = false;  // memory_ was given up for this race
  int races_ = 0;
  bool recording_ = false;
  bool inTick_ = false;
  std::int64_t tick_ = 0;
  std::vector<std::uint64_t> refreshes_;      // this tick's, in order
  std::vector<std::uint64_t> lastRefreshes_;  // as last written
  int lag_ = 1;
  int lastLag_ = 1;
  bool control_ = false;
  bool lastControl_ = false;
};

// Points the form's recording hooks at `recorder`, which then lives as long as
// they do; clearing the hooks lets it go.
void AttachRaceRecorder(TMForm& form, const std::shared_ptr<RaceRecorder>& recorder);

// Makes `form` record each race it plays from now on (see RaceRecorder), in
// memory and, when `file` is not empty, to `file`, until the form goes. Every
// script starts with the line that names this game and its race data. Call
// before the first race opens.
void StartRaceRecording(TMForm& form, const std::filesystem::path& file);

}  // namespace brakkon::shell
