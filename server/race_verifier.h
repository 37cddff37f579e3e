// Checking uploaded races off the event loop: a bounded queue and a few threads, each check
// in a process of its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/race_verdict.h"
#include "server/score_store.h"

namespace brakkon::server {

inline constexpr std::size_t kMaxWaitingChecks = 64;

struct VerifySettings {
  std::size_t threads = 1;
  std::size_t maxWaiting = kMaxWaitingChecks;
  CheckLimits limits;
};

struct RaceJob {
  std::int64_t recordId = 0;
  std::int32_t score = 0;
  std::string recording;
};

// Plays one recording and says how it ended; PlayInChild in the server.
using PlaybackRunner =
    std::function<PlaybackFacts(const std::string& recording, const CheckLimits& limits)>;

// Thread-safe. Every verdict goes to `store`; `log` gets one line per check.
class RaceVerifier {
 public:
  RaceVerifier(ScoreStore& store, PlaybackRunner play, std::string raceDataFingerprint,
               VerifySettings settings, std::function<void(const std::string&)> log);
  // Checks still waiting stay kPending in the store, for the next start to take up.
  ~RaceVerifier();
  RaceVerifier(const RaceVerifier&) = delete;
  RaceVerifier& operator=(const RaceVerifier&) = delete;

  // Holds a place in the queue; false when maxWaiting checks are waiting already.
  bool Reserve();
  // Gives a held place back unused.
  void Release();
  // Queues a check in a place Reserve held.
  void Submit(RaceJob job);
  // Queues a check whatever the queue holds: the races left pending by a stopped server.
  void Resume(RaceJob job);

  // Blocks until nothing waits or runs; for tests.
  void WaitIdle();

 private:
  void Work();
  void Check(const RaceJob& job);

  ScoreStore& store_;
  PlaybackRunner play_;
  std::string fingerprint_;
  VerifySettings settings_;
  std::function<void(const std::string&)> log_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<RaceJob> waiting_;
  std::size_t reserved_ = 0;  // places held by Reserve, queued or not yet
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace brakkon::server
