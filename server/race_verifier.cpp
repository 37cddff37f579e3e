// The check queue and its threads.
#include "server/race_verifier.h"

#include <fmt/format.h>

#include <chrono>
#include <exception>

namespace brakkon::server {
namespace {

// Runs race checks on worker threads fed from a queue shared under one mutex. A caller holds a
// place with Reserve, then either Submits a job or Releases the place; Resume queues a job without
// that step. Each worker takes the oldest job and moves its count from reserved to running. In
// Check it plays the job through the PlaybackRunner unless CheckRaceData settles it, stores the
// verdict and logs one line. VerdictName gives the word for that line, with "unchecked" for
// kPending and kNone.
std::string_view VerdictName(RaceVerdict verdict) {
  switch (verdict) {
    case RaceVerdict::kVerified:
      return "verified";
    case RaceVerdict::kRefuted:
      return "refuted";
    case RaceVerdict::kRefused:
      return "refused";
    case RaceVerdict::kPending:
    case RaceVerdict::kNone:
      break;
  }
  return "unchecked";
}

}  // namespace

RaceVerifier::RaceVerifier(ScoreStore& store, PlaybackRunner play, std::string raceDataFingerprint,
                           VerifySettings settings, std::function<void(const std::string&)> log)
    : store_(store),
      play_(std::move(play)),
      fingerprint_(std::move(raceDataFingerprint)),
      settings_(settings),
      log_(std::move(log)) {
  // At least one worker starts even when the settings ask for none, so queued jobs are taken up.
  for (std::size_t i = 0; i < std::max<std::size_t>(settings_.threads, 1); ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

RaceVerifier::~RaceVerifier() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so a worker between its predicate check and its wait cannot miss the
    // wake-up; queued jobs are left, and join waits only for checks already running.
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool RaceVerifier::Reserve() {
  std::lock_guard lock(mutex_);
  if (reserved_ >= settings_.maxWaiting) return false;
  ++reserved_;
  return true;
}

void RaceVerifier::Release() {
  std::lock_guard lock(mutex_);
  if (reserved_ > 0) --reserved_;
  idle_.notify_all();
}

// Leaves reserved_ alone: Reserve counted the place, and the worker that takes the job gives it
// up.
void RaceVerifier::Submit(RaceJob job) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void RaceVerifier::Resume(RaceJob job) {
  {
    std::lock_guard lock(mutex_);
    // Counts the place as Reserve would, so the worker's decrement stays balanced; maxWaiting is
    // not checked, so reserved_ may exceed it, and Reserve then refuses until the count falls
    // back.
    ++reserved_;
    waiting_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void RaceVerifier::WaitIdle() {
  std::unique_lock lock(mutex_);
  // A place that is reserved but neither submitted nor released keeps this waiting.
  idle_.wait(lock, [this] { return reserved_ == 0 && running_ == 0; });
}

void RaceVerifier::Work() {
  for (;;) {
    RaceJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      // Stopping takes precedence over a non-empty queue.
      if (stopping_) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
      // The place is free once the check runs: the queue bounds what waits, the threads
      // what runs.
      --reserved_;
      ++running_;
    }
    Check(job);
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    // Notified after running_ falls, so WaitIdle can see the last check end.
    idle_.notify_all();
  }
}

void RaceVerifier::Check(const RaceJob& job) {
  const auto started = std::chrono::steady_clock::now();
  PlaybackFacts facts;
  Verdict verdict;
  // A recording made with other race data is refuted without being played, and its facts keep zero
  // ticks for the log.
  if (std::optional<Verdict> other = CheckRaceData(job.recording, fingerprint_)) {
    verdict = std::move(*other);
  } else {
    try {
      facts = play_(job.recording, settings_.limits);
    } catch (const std::exception& error) {
      facts.end = PlaybackEnd::kFailed;
      facts.detail = error.what();
    }
    verdict = Judge(facts, job.score, settings_.limits);
  }
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count();
  try {
    store_.Backend().SetVerdict(job.recordId, verdict.verdict, verdict.reason);
  } catch (const std::exception& error) {
    // When storing fails, only this line is logged for the check.
    log_(fmt::format("race check: record {}: the verdict could not be stored: {}", job.recordId,
                     error.what()));
    return;
  }
  log_(fmt::format("race check: record {}, {} ticks, {} ms, {}{}{}", job.recordId, facts.ticks,
                   milliseconds, VerdictName(verdict.verdict), verdict.reason.empty() ? "" : ": ",
                   verdict.reason));
}

}  // namespace brakkon::server
