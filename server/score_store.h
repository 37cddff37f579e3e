// Where the score table lives: accepted results, one-time p values, bans, and the schema's
// version. SQLite (one file) or PostgreSQL (shared by several server processes).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brakkon::server {

// Where the check of a record's race stands. Stored as these numbers.
enum class RaceVerdict : std::int32_t {
  kNone = 0,      // no race was uploaded for the record
  kPending = 1,   // uploaded, not checked yet
  kVerified = 2,  // the race, played again, ends with the record's score
  kRefuted = 3,   // it ends otherwise, or is no race of this game; the record is not shown
  kRefused = 4,   // the check was given up (too long, too much processor time)
};

struct ScoreEntry {
  std::string name;
  std::int32_t score = 0;
  std::string country;
  std::int64_t submittedAt = 0;  // seconds since the Unix epoch
  std::int64_t id = 0;           // filled in by the store's reads
  RaceVerdict verdict = RaceVerdict::kNone;
};

// A stored result as a moderator sees it.
struct StoredRecord {
  std::int64_t id = 0;
  ScoreEntry entry;
  std::string address;
  std::string reason;  // why the race was refuted or refused, if it was
};

struct Ban {
  std::string address;
  std::string reason;
  std::int64_t bannedAt = 0;  // seconds since the Unix epoch
};

// How many issued p values are kept; issuing one more drops the oldest, so a flood of
// version queries costs bounded disk and only ever pushes out the flooder's own values first.
struct TicketLimits {
  std::size_t perAddress = 64;
  std::size_t total = 100'000;
};

// What AttachRace found.
enum class AttachResult {
  kAttached,
  kUnknownRecord,  // no record was stored with that p
  kOtherAddress,   // the record came from another address
  kStaleRecord,    // stored before the upload's window
  kAlreadyAttached,
};

struct AttachOutcome {
  AttachResult result = AttachResult::kUnknownRecord;
  std::int64_t recordId = 0;  // with kAttached
  std::int32_t score = 0;     // the record's, with kAttached
};

// A race waiting for its check, as a restarted server finds it.
struct PendingRace {
  std::int64_t recordId = 0;
  std::int32_t score = 0;
  std::string recording;
};

enum class ClaimResult {
  kStored,
  kUnknownTicket,  // never issued, or dropped since
  kUsedTicket,
  kStaleTicket,
  kOtherAddress,
};

// A database that cannot be opened, read or written; the message says what failed.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The schema version this program creates and upgrades databases to.
inline constexpr int kSchemaVersion = 3;

// One kind of database. Every call is thread-safe.
class StoreBackend {
 public:
  virtual ~StoreBackend() = default;

  virtual void AddTicket(std::string_view p, std::string_view address, std::int64_t issuedAt,
                         std::int64_t forgetBefore) = 0;
  virtual ClaimResult StoreScore(std::string_view p, std::string_view address,
                                 std::int64_t freshSince, const ScoreEntry& entry) = 0;
  // Refuted records are left out; with `verifiedOnly` everything but verified ones is.
  virtual std::vector<ScoreEntry> BestScores(int limit, bool verifiedOnly) = 0;

  // Keeps `recording` as the race of the record stored with `p`, from `address` no earlier
  // than `storedSince`, with the verdict kPending, unless that record has a race already.
  virtual AttachOutcome AttachRace(std::string_view p, std::string_view address,
                                   std::int64_t storedSince, std::string_view recording) = 0;
  // Records the check's outcome; `reason` says why for anything but kVerified. Changes the
  // table's generation, since the verdict decides what the table shows.
  virtual void SetVerdict(std::int64_t recordId, RaceVerdict verdict, std::string_view reason) = 0;
  // The race of a record that is shown as verified; none for any other record.
  virtual std::optional<std::string> VerifiedRace(std::int64_t recordId) = 0;
  // Every race still kPending, oldest first.
  virtual std::vector<PendingRace> PendingRaces() = 0;
  // Changes whenever a result is stored or removed, by this process or any other.
  virtual std::int64_t TableGeneration() = 0;

  // True when other processes may use the same database at once, so per-address counts
  // must live in it rather than in this process.
  virtual bool Shared() const = 0;
  // Counts a submission from `address` at `now` unless `maxEvents` were counted within the
  // last `windowSeconds`; only shared stores keep these counts.
  virtual bool AllowSubmission(std::string_view address, std::int64_t now, std::size_t maxEvents,
                               std::int64_t windowSeconds) = 0;

  virtual std::optional<std::string> BanReason(std::string_view address) = 0;
  virtual void AddBan(const Ban& ban) = 0;
  virtual bool RemoveBan(std::string_view address) = 0;
  virtual std::vector<Ban> Bans() = 0;
  virtual std::vector<StoredRecord> LastRecords(int count) = 0;
  virtual bool RemoveRecord(std::int64_t id) = 0;
  virtual void Backup(const std::string& path) = 0;
  virtual int SchemaVersion() = 0;
};

// True for a PostgreSQL connection URI (postgresql://... or postgres://...).
bool IsPostgresUri(std::string_view database);

// Opens `database`: a PostgreSQL URI, or else the path of an SQLite file (created when
// missing). The schema is created or upgraded to kSchemaVersion in one transaction.
class ScoreStore {
 public:
  explicit ScoreStore(const std::string& database, TicketLimits limits = {});
  ~ScoreStore();
  ScoreStore(const ScoreStore&) = delete;
  ScoreStore& operator=(const ScoreStore&) = delete;

  // Records `p` as issued to `address` at `issuedAt`, and forgets every p issued before
  // `forgetBefore` and any beyond the limits.
  void AddTicket(std::string_view p, std::string_view address, std::int64_t issuedAt,
                 std::int64_t forgetBefore) {
    backend_->AddTicket(p, address, issuedAt, forgetBefore);
  }

  // In one transaction, committed before it returns kStored: checks that `p` was issued
  // to `address` no earlier than `freshSince` and is unused, marks it used and stores `entry`.
  // Anything else changes nothing.
  ClaimResult StoreScore(std::string_view p, std::string_view address, std::int64_t freshSince,
                         const ScoreEntry& entry) {
    return backend_->StoreScore(p, address, freshSince, entry);
  }

  // The best `limit` results, highest score first; on equal scores the earlier one first.
  std::vector<ScoreEntry> BestScores(int limit, bool verifiedOnly = false) {
    return backend_->BestScores(limit, verifiedOnly);
  }

  StoreBackend& Backend() { return *backend_; }

 private:
  std::unique_ptr<StoreBackend> backend_;
};

}  // namespace brakkon::server
