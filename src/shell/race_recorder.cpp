// The race recorder: seed, car, and per tick the input refreshes, Ctrl and lag count.
#include "shell/race_recorder.h"

#include <fmt/format.h>

#include <utility>

#include "records/recording_header.h"
#include "shell/command_line.h"
#include "shell/form.h"

namespace brakkon::shell {
namespace {

// Later refreshes of a tick repeat the last listed value on playback, so
// trailing repeats carry nothing.
void DropTrailingRepeats(std::vector<std::uint64_t>& values) {
  while (values.size() > 1 && values[values.size() - 1] == values[values.size() - 2]) {
    values.pop_back();
  }
}

}  // namespace

RaceRecorder::RaceRecorder(std::filesystem::path file, std::function<std::string()> headerLine,
                           std::size_t capBytes)
    : file_(std::move(file)), headerLine_(std::move(headerLine)), capBytes_(capBytes) {}

RaceRecorder::~RaceRecorder() {
  // The game closed during a race: what was played is still a valid script.
  if (recording_ && toFile_) {
    out_ << tick_ << " end\n";
    out_.close();
  }
}

std::filesystem::path RaceRecorder::FileFor(int number) const {
  if (number <= 1) return file_;
  std::filesystem::path path = file_;
  path += fmt::format(".{}", number);
  return path;
}

void RaceRecorder::RaceOpened(TMForm& form, std::uint32_t seed) {
  if (recording_) Finish(&form);
  ++races_;
  form.World().Records.LastRace.clear();
  recording_ = true;
  tick_ = 0;
  lastRefreshes_.clear();
  lastLag_ = 1;
  lastControl_ = false;
  memory_.clear();
  overCap_ = false;
  if (!header_) header_ = headerLine_ ? headerLine_() : std::string();
  toFile_ = !file_.empty();
  if (toFile_) {
    current_ = FileFor(races_);
    out_.open(current_, std::ios::binary | std::ios::trunc);
  }
  if (!header_->empty()) Write(*header_ + '\n');
  Write(
      fmt::format("# A recorded race: tick T's input refreshes read these states (hex), in order.\n"
                  "seed {}\ncar {}\n",
                  seed, form.World().Race.CarModel));
  // Kept in memory all the same: the score server can still have the race.
  if (toFile_ && !out_) {
    toFile_ = false;
    out_.close();
    throw ERecordingError(fmt::format("Cannot write the race recording '{}'", current_.string()));
  }
  CheckWritten();
}

// Every tick is followed, recording or not: a gamepad's A opens the race inside
// a tick, whose handler then runs the race's first tick on what was read before.
void RaceRecorder::TickStarting(TMForm& form, int lagCount) {
  // A tick whose handler raised never reached TickDone; it still ran, and the
  // playback must run it too.
  if (inTick_) TickDone(form);
  inTick_ = true;
  refreshes_.clear();
  lag_ = lagCount;
  // Key events come between ticks, so the value at the tick's start is the tick's.
  control_ = form.CtrlHeld();
}

io::TInputStates RaceRecorder::Refreshed(io::TInputStates states) {
  if (inTick_) refreshes_.push_back(states.Bits());
  return states;
}

void RaceRecorder::TickDone(TMForm& form) {
  if (!inTick_) return;
  inTick_ = false;
  if (!recording_) return;
  // A tick always refreshes at least once; should it not, nothing was read.
  if (refreshes_.empty()) refreshes_.push_back(lastRefreshes_.empty() ? 0 : lastRefreshes_.back());
  DropTrailingRepeats(refreshes_);
  const bool wrote = refreshes_ != lastRefreshes_ || control_ != lastControl_ || lag_ != lastLag_;
  if (refreshes_ != lastRefreshes_) {
    std::string line = fmt::format("{} states", tick_);
    for (std::uint64_t bits : refreshes_) line += fmt::format(" {:x}", bits);
    line += '\n';
    Write(line);
    lastRefreshes_ = refreshes_;
  }
  if (control_ != lastControl_) {
    Write(fmt::format("{} control {}\n", tick_, control_ ? 1 : 0));
    lastControl_ = control_;
  }
  if (lag_ != lastLag_) {
    Write(fmt::format("{} lag {}\n", tick_, lag_));
    lastLag_ = lag_;
  }
  ++tick_;
  if (!world::RaceOpen(form.World().Screens.GameState)) {
    Finish(&form);
  } else if (wrote && toFile_) {
    // Should the game die, the file still holds the race up to here.
    out_.flush();
  }
}

void RaceRecorder::Write(std::string_view text) {
  if (!overCap_) {
    if (memory_.size() + text.size() <= capBytes_) {
      memory_ += text;
    } else {
      overCap_ = true;
      std::string().swap(memory_);
    }
  }
  if (toFile_) out_ << text;
}

void RaceRecorder::Finish(TMForm* form) {
  recording_ = false;
  Write(fmt::format("{} end\n", tick_));
  if (form != nullptr && !overCap_) form->World().Records.LastRace = std::move(memory_);
  memory_.clear();
  if (!toFile_) return;
  out_.close();
  CheckWritten();
}

void RaceRecorder::CheckWritten() {
  // A full disk shows only at a flush; the race goes on, recorded in memory only.
  if (toFile_ && out_.fail()) {
    toFile_ = false;
    out_.close();
    throw ERecordingError(fmt::format("Cannot write the race recording '{}'", current_.string()));
  }
}

void StartRaceRecording(TMForm& form, const std::filesystem::path& file) {
  // The fingerprint reads the race archive: left until a race opens, off the start-up's path.
  AttachRaceRecorder(form, std::make_shared<RaceRecorder>(file, [] {
                       return records::RecordingHeaderLine(GameVersion(),
                                                           records::RaceDataFingerprint("."));
                     }));
}

void AttachRaceRecorder(TMForm& form, const std::shared_ptr<RaceRecorder>& recorder) {
  form.OnRaceOpened = [&form, recorder](std::uint32_t seed) { recorder->RaceOpened(form, seed); };
  form.OnTickStarting = [&form, recorder](int lagCount) { recorder->TickStarting(form, lagCount); };
  form.OnTickDone = [&form, recorder] { recorder->TickDone(form); };
  form.World().MDXInput.OnRefresh = [recorder](io::TInputStates states) {
    return recorder->Refreshed(states);
  };
}

}  // namespace brakkon::shell
