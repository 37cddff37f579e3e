// What the score server answers, apart from HTTP: p values, submissions and the pages.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/rate_limiter.h"
#include "server/score_store.h"

namespace brakkon::server {

// Seconds since the Unix epoch; tests pass their own.
using Clock = std::function<std::int64_t()>;
std::int64_t SystemSeconds();

inline constexpr std::int64_t kTicketLifetimeSeconds = std::int64_t{10} * 60;
inline constexpr std::size_t kSubmissionsPerMinute = 10;
inline constexpr int kTableLength = 100;

inline constexpr std::string_view kPlainText = "text/plain; charset=utf-8";
inline constexpr std::string_view kHtml = "text/html; charset=utf-8";

inline constexpr std::size_t kMaxRaceBytes = std::size_t{1} << 20;

struct Reply {
  int status = 200;
  std::string contentType{kPlainText};
  std::string body;
  std::int64_t retryAfterSeconds = 0;  // 0: no Retry-After
  std::string fileName;                // a download's name; empty: shown in the browser
};

class RaceVerifier;

// Thread-safe; `store` must outlive the service.
class ScoreService {
 public:
  ScoreService(ScoreStore& store, Clock clock);

  // "OK|1|0|0|P|" with a fresh one-time P, recorded as issued to `address`.
  Reply VersionQuery(const std::string& address);

  // Checks and stores one result. `inf` is empty when the request held no inf or several.
  // A banned address gets 403 with the moderator's reason before anything else is looked at.
  Reply Submit(const std::string& address, std::optional<std::string_view> inf);

  // Takes the race behind the record sent with `p` for checking. Without a verifier the
  // server does not check races, and says so with 501.
  Reply UploadRace(const std::string& address, std::optional<std::string_view> p,
                   std::string_view recording);
  // The recording of a verified record, as a file to save.
  Reply DownloadRace(std::optional<std::string_view> id);

  // Races are checked by `verifier` from now on; null stops taking them. Not while serving.
  void SetVerifier(RaceVerifier* verifier) { verifier_ = verifier; }
  // The table shows verified records only. Not while serving.
  void SetVerifiedOnly(bool verifiedOnly);

  // The best results, rebuilt only when the table changed, in this process or any other.
  Reply TablePage();
  Reply HomePage() const;
  // True when TablePage asks the database across the network, so it belongs on a thread
  // that may wait.
  bool TableNeedsStore() { return store_.Backend().Shared(); }

 private:
  void RefreshTable(std::int64_t generation);

  ScoreStore& store_;
  Clock clock_;
  RateLimiter submissions_;
  RaceVerifier* verifier_ = nullptr;
  bool verifiedOnly_ = false;
  std::string homePage_;
  std::mutex refreshMutex_;  // one rebuild at a time, so the last stored result is never lost
  mutable std::mutex tableMutex_;
  std::shared_ptr<const std::string> tablePage_;
  std::atomic<std::int64_t> tableGeneration_{-1};  // of the table tablePage_ shows
};

}  // namespace brakkon::server
