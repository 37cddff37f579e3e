// The score table's SQLite storage, through prepared statements only.
#include "server/sqlite_store.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <span>

namespace brakkon::server {

// Owns one prepared statement on one connection and throws StoreError on every failure, so callers
// never check SQLite result codes themselves. A statement is reused by calling Start, binding,
// then stepping, and the connection's error text is read through `db_`.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) !=
        SQLITE_OK) {
      // A statement that fails to prepare, such as one naming a table the schema lacks, fails the
      // caller at once.
      throw StoreError(fmt::format("cannot prepare '{}': {}", sql, sqlite3_errmsg(db)));
    }
  }
  // Finalizing must happen before the connection closes, which is why Close resets these owners
  // before closing connections.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Clears the previous run so every use starts from fresh bindings.
  Statement& Start() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view only has to live until this call
  // returns.
  Statement& Bind(int index, std::string_view text) {
    Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
  }
  // True while there is a row to read.
  bool Step() {
    // SQLITE_BUSY after the busy timeout, or a constraint failure such as a second insert with the
    // same UNIQUE p, falls through to the throw.
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw StoreError(fmt::format("'{}' failed: {}", sqlite3_sql(statement_), sqlite3_errmsg(db_)));
  }
  // Steps until SQLITE_DONE, discarding any rows, for statements whose result is not read.
  void Run() {
    while (Step()) {
    }
  }
  std::int64_t Int(int column) { return sqlite3_column_int64(statement_, column); }
  // The length comes from sqlite3_column_bytes after sqlite3_column_text, so text holding NUL
  // bytes is read whole; a NULL column gives an empty string.
  std::string Text(int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string(text,
                              static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string();
  }

 private:
  void Check(int result) {
    if (result != SQLITE_OK) throw StoreError(fmt::format("bind failed: {}", sqlite3_errmsg(db_)));
  }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

namespace {

// Another process (a backup, the sqlite3 shell, an admin command) may hold a lock for a moment.
constexpr int kBusyTimeoutMs = 5000;

// Each step takes the schema from the version before it to its own; a database made before
// versions were kept already holds the first step's tables, which is why it says IF NOT EXISTS.
constexpr std::string_view kVersion1[] = {
    "CREATE TABLE IF NOT EXISTS scores ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " country TEXT NOT NULL,"
    " submitted_at INTEGER NOT NULL,"
    " address TEXT NOT NULL,"
    " p TEXT NOT NULL UNIQUE)",
    "CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (score DESC, submitted_at, id)",
    // The id gives the order of issue, which the limits trim by.
    "CREATE TABLE IF NOT EXISTS tickets ("
    " id INTEGER PRIMARY KEY,"
    " p TEXT NOT NULL UNIQUE,"
    " address TEXT NOT NULL,"
    " issued_at INTEGER NOT NULL,"
    " used INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS tickets_by_address ON tickets (address, id)",
    "CREATE INDEX IF NOT EXISTS tickets_by_issue ON tickets (issued_at)",
};
// Applied to databases at version 1; it seeds the single table_state row that every bump of the
// generation updates.
constexpr std::string_view kVersion2[] = {
    "CREATE TABLE bans ("
    " address TEXT PRIMARY KEY,"
    " reason TEXT NOT NULL,"
    " banned_at INTEGER NOT NULL)",
    // Counts every change to scores, so a server can tell that another process changed them.
    "CREATE TABLE table_state (id INTEGER PRIMARY KEY CHECK (id = 1), generation INTEGER NOT NULL)",
    "INSERT INTO table_state (id, generation) VALUES (1, 0)",
};
// Applied to databases at version 2.
constexpr std::string_view kVersion3[] = {
    // The recording goes last: SQLite reads a row's columns in order, and every table read
    // joins in the verdict, which must not wait behind a long recording's overflow pages.
    "CREATE TABLE races ("
    " score_id INTEGER PRIMARY KEY REFERENCES scores (id),"
    " verdict INTEGER NOT NULL,"
    " reason TEXT NOT NULL DEFAULT '',"
    " uploaded_at INTEGER NOT NULL,"
    " recording TEXT NOT NULL)",
    // A restarted server looks up what it still has to check, in the order it came.
    "CREATE INDEX races_by_verdict ON races (verdict, uploaded_at)",
};
// Indexed by the version a database is at: a database at version 1 runs kSteps[1] and kSteps[2].
// The static_assert keeps one step per schema version.
constexpr std::span<const std::string_view> kSteps[] = {kVersion1, kVersion2, kVersion3};
static_assert(std::size(kSteps) == kSchemaVersion);

// Converts a verdict to the number stored in races.verdict and written into SQL text.
constexpr std::int64_t Code(RaceVerdict verdict) {
  return static_cast<std::int64_t>(verdict);
}

// Reads a ScoreEntry from the columns id, name, score, country, submitted_at, verdict.
ScoreEntry EntryAt(Statement& row) {
  // The column order matches the SELECT lists of bestScores_, bestVerified_ and LastRecords; a new
  // column in those queries must keep these six first.
  ScoreEntry entry;
  entry.id = row.Int(0);
  entry.name = row.Text(1);
  entry.score = static_cast<std::int32_t>(row.Int(2));
  entry.country = row.Text(3);
  entry.submittedAt = row.Int(4);
  entry.verdict = static_cast<RaceVerdict>(row.Int(5));
  return entry;
}

// Opens a new connection to the SQLite file, creating it if absent; on failure it closes whatever
// handle SQLite gave back and throws with SQLite's message.
sqlite3* OpenDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  // The store's own locks serialise every use, so SQLite's per-connection mutex is not needed.
  const int result = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (result != SQLITE_OK) {
    // When opening fails so early that no handle exists, only the result code can describe the
    // error.
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    sqlite3_close(db);
    throw StoreError(fmt::format("cannot open database '{}': {}", path, message));
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return db;
}

// Returns the first column of the first row, or an empty string when there is no row, then drains
// the rest so the statement finishes before it is finalized.
std::string RunForText(sqlite3* db, std::string_view sql) {
  Statement statement(db, sql);
  std::string text = statement.Step() ? statement.Text(0) : std::string();
  statement.Run();
  return text;
}

void Configure(sqlite3* db, std::string_view synchronous, const std::string& path) {
  if (RunForText(db, "PRAGMA journal_mode=WAL") != "wal") {
    throw StoreError(fmt::format("database '{}' cannot use WAL mode", path));
  }
  Statement(db, fmt::format("PRAGMA synchronous={}", synchronous)).Run();
}

// Rolls back a transaction left open by an early return or an exception.
class TransactionGuard {
 public:
  // Begins the transaction at construction, so the guard's lifetime is the transaction's scope;
  // every early return after this rolls back.
  TransactionGuard(Statement& begin, Statement& commit, Statement& rollback)
      : commit_(commit), rollback_(rollback) {
    begin.Start().Run();
  }
  // A guard that was committed does nothing here.
  ~TransactionGuard() {
    if (open_) {
      try {
        rollback_.Start().Run();
      } catch (const StoreError&) {
        // SQLite has already rolled back when a commit itself failed.
      }
    }
  }
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;
  // `open_` is cleared only after COMMIT succeeds, so a failed commit still leads the destructor
  // to try a rollback.
  void Commit() {
    commit_.Start().Run();
    open_ = false;
  }

 private:
  Statement& commit_;
  Statement& rollback_;
  bool open_ = true;
};

// A one-off transaction on `db` for the rare statements that are not kept prepared.
class AdHocTransaction {
 public:
  // The guard is declared after the three statements, so it is built after them and destroyed
  // before them, and a rollback still has its statement.
  explicit AdHocTransaction(sqlite3* db)
      : begin_(db, "BEGIN IMMEDIATE"),
        commit_(db, "COMMIT"),
        rollback_(db, "ROLLBACK"),
        guard_(begin_, commit_, rollback_) {}
  void Commit() { guard_.Commit(); }

 private:
  Statement begin_, commit_, rollback_;
  TransactionGuard guard_;
};

// Creates or upgrades the schema in one transaction, so a server stopped half-way leaves the
// old version whole. A newer database than this program knows is left alone.
void Migrate(sqlite3* db, const std::string& path) {
  // The whole check and upgrade runs under BEGIN IMMEDIATE, so two servers starting on one file
  // cannot both upgrade it.
  AdHocTransaction transaction(db);
  Statement(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)").Run();
  Statement read(db, "SELECT max(version) FROM schema_version");
  // max() over an empty table still yields one row holding NULL, which reads as 0, so a new file
  // runs every step from kVersion1.
  const int version = read.Step() ? static_cast<int>(read.Int(0)) : 0;
  read.Run();
  if (version > kSchemaVersion) {
    throw StoreError(fmt::format("database '{}' has schema version {}, newer than this server's {}",
                                 path, version, kSchemaVersion));
  }
  // Returning here lets the guard roll back, and that rollback only undoes an empty schema_version
  // table created just above.
  if (version == kSchemaVersion) return;
  for (int step = version; step < kSchemaVersion; ++step) {
    for (std::string_view sql : kSteps[step]) Statement(db, sql).Run();
  }
  // The table keeps a single row holding the current version.
  Statement(db, "DELETE FROM schema_version").Run();
  Statement(db, "INSERT INTO schema_version (version) VALUES (?1)")
      .Start()
      .Bind(1, static_cast<std::int64_t>(kSchemaVersion))
      .Run();
  transaction.Commit();
}

}  // namespace

// Opens three connections to one file: scoresDb_ for results, races and bans with synchronous
// FULL, ticketsDb_ for p values with synchronous NORMAL, and watchDb_ for reading the table's
// generation. The migration runs on the first connection before the others open, and WAL mode,
// once set, stays with the file.
SqliteStore::SqliteStore(const std::string& path, TicketLimits limits)
    : path_(path), limits_(limits) {
  try {
    scoresDb_ = OpenDatabase(path);
    Configure(scoresDb_, "FULL", path);
    Migrate(scoresDb_, path);
    ticketsDb_ = OpenDatabase(path);
    Configure(ticketsDb_, "NORMAL", path);
    watchDb_ = OpenDatabase(path);

    scoresBegin_ = std::make_unique<Statement>(scoresDb_, "BEGIN IMMEDIATE");
    scoresCommit_ = std::make_unique<Statement>(scoresDb_, "COMMIT");
    scoresRollback_ = std::make_unique<Statement>(scoresDb_, "ROLLBACK");
    // Every statement used on each request is prepared once here, and each is tied to the
    // connection whose transactions it runs under.
    findTicket_ = std::make_unique<Statement>(
        scoresDb_, "SELECT address, issued_at, used FROM tickets WHERE p = ?1");
    useTicket_ = std::make_unique<Statement>(scoresDb_, "UPDATE tickets SET used = 1 WHERE p = ?1");
    insertScore_ = std::make_unique<Statement>(
        scoresDb_,
        "INSERT INTO scores (name, score, country, submitted_at, address, p)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // With the LEFT JOIN a record without a race has a NULL verdict; NULL IS NOT kRefuted is true,
    // so such records are listed, and coalesce reports them as kNone.
    bestScores_ = std::make_unique<Statement>(
        scoresDb_,
        fmt::format("SELECT s.id, s.name, s.score, s.country, s.submitted_at,"
                    " coalesce(r.verdict, {}) FROM scores AS s"
                    " LEFT JOIN races AS r ON r.score_id = s.id WHERE r.verdict IS NOT {}"
                    " ORDER BY s.score DESC, s.submitted_at, s.id LIMIT ?1",
                    Code(RaceVerdict::kNone), Code(RaceVerdict::kRefuted)));
    // CROSS JOIN keeps scores the outer loop, so the rank index gives the order and the limit
    // ends the scan; left to itself SQLite would sort every verified record on each read.
    bestVerified_ = std::make_unique<Statement>(
        scoresDb_, fmt::format("SELECT s.id, s.name, s.score, s.country, s.submitted_at,"
                               " r.verdict FROM scores AS s"
                               " CROSS JOIN races AS r ON r.score_id = s.id WHERE r.verdict = {}"
                               " ORDER BY s.score DESC, s.submitted_at, s.id LIMIT ?1",
                               Code(RaceVerdict::kVerified)));
    findRecord_ = std::make_unique<Statement>(
        scoresDb_,
        "SELECT s.id, s.score, s.address, s.submitted_at, r.score_id IS NOT NULL"
        " FROM scores AS s LEFT JOIN races AS r ON r.score_id = s.id WHERE s.p = ?1");
    insertRace_ = std::make_unique<Statement>(
        scoresDb_,
        "INSERT INTO races (score_id, verdict, uploaded_at, recording) VALUES (?1, ?2, ?3, ?4)");
    verifiedRace_ = std::make_unique<Statement>(
        scoresDb_, fmt::format("SELECT recording FROM races WHERE score_id = ?1 AND verdict = {}",
                               Code(RaceVerdict::kVerified)));
    bumpGeneration_ = std::make_unique<Statement>(
        scoresDb_, "UPDATE table_state SET generation = generation + 1");

    ticketsBegin_ = std::make_unique<Statement>(ticketsDb_, "BEGIN IMMEDIATE");
    ticketsCommit_ = std::make_unique<Statement>(ticketsDb_, "COMMIT");
    ticketsRollback_ = std::make_unique<Statement>(ticketsDb_, "ROLLBACK");
    forgetExpired_ =
        std::make_unique<Statement>(ticketsDb_, "DELETE FROM tickets WHERE issued_at < ?1");
    insertTicket_ = std::make_unique<Statement>(
        ticketsDb_, "INSERT INTO tickets (p, address, issued_at) VALUES (?1, ?2, ?3)");
    // OFFSET ?2 picks the newest id beyond the limit: with a limit of 64 it is the 65th newest,
    // and deleting it and every older id keeps the 64 newest. With 64 or fewer the subquery is
    // NULL and nothing is deleted.
    trimAddress_ = std::make_unique<Statement>(
        ticketsDb_,
        "DELETE FROM tickets WHERE address = ?1 AND id <= (SELECT id FROM tickets"
        " WHERE address = ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2)");
    // Deletes by id distance from the newest ticket rather than by counting rows.
    trimTotal_ = std::make_unique<Statement>(ticketsDb_, "DELETE FROM tickets WHERE id <= ?1");

    // Both watch statements live on their own connection, so reading the generation never waits
    // behind mutex_.
    dataVersion_ = std::make_unique<Statement>(watchDb_, "PRAGMA data_version");
    readGeneration_ = std::make_unique<Statement>(watchDb_, "SELECT generation FROM table_state");
  } catch (...) {
    // Releases whatever was opened before the failure, since the destructor does not run for a
    // constructor that throws.
    Close();
    throw;
  }
}

SqliteStore::~SqliteStore() {
  Close();
}

// Safe to call more than once: it resets each owner and sets every connection to null after
// closing it.
void SqliteStore::Close() {
  // Statements go before their connections.
  for (auto* statement :
       {&scoresBegin_,   &scoresCommit_,   &scoresRollback_, &findTicket_,    &useTicket_,
        &insertScore_,   &bestScores_,     &bestVerified_,   &findRecord_,    &insertRace_,
        &verifiedRace_,  &bumpGeneration_, &ticketsBegin_,   &ticketsCommit_, &ticketsRollback_,
        &forgetExpired_, &insertTicket_,   &trimAddress_,    &trimTotal_,     &dataVersion_,
        &readGeneration_}) {
    // sqlite3_close refuses a connection that still has unfinalized statements, so every statement
    // is destroyed first.
    statement->reset();
  }
  // Closing a connection that was never opened is harmless, which matters when the constructor
  // failed part-way.
  for (sqlite3** db : {&watchDb_, &ticketsDb_, &scoresDb_}) {
    sqlite3_close(*db);
    *db = nullptr;
  }
}

// Expiry, insertion and both trims form one transaction, so the limits hold at every commit.
void SqliteStore::AddTicket(std::string_view p, std::string_view address, std::int64_t issuedAt,
                            std::int64_t forgetBefore) {
  std::lock_guard lock(mutex_);
  TransactionGuard transaction(*ticketsBegin_, *ticketsCommit_, *ticketsRollback_);
  forgetExpired_->Start().Bind(1, forgetBefore).Run();
  insertTicket_->Start().Bind(1, p).Bind(2, address).Bind(3, issuedAt).Run();
  // The id just given to the new ticket marks the newest end for the total limit.
  const std::int64_t newest = sqlite3_last_insert_rowid(ticketsDb_);
  trimAddress_->Start()
      .Bind(1, address)
      .Bind(2, static_cast<std::int64_t>(limits_.perAddress))
      .Run();
  // With newest 100005 and total 100000 this deletes ids up to 5, so at most 100000 tickets
  // remain, fewer where deletions left gaps in the ids.
  trimTotal_->Start().Bind(1, newest - static_cast<std::int64_t>(limits_.total)).Run();
  transaction.Commit();
}

// The ticket checks, marking the ticket used, storing the score and bumping the generation are one
// transaction, so a p value can only ever yield one stored score.
ClaimResult SqliteStore::StoreScore(std::string_view p, std::string_view address,
                                    std::int64_t freshSince, const ScoreEntry& entry) {
  std::lock_guard lock(mutex_);
  TransactionGuard transaction(*scoresBegin_, *scoresCommit_, *scoresRollback_);
  Statement& find = findTicket_->Start().Bind(1, p);
  // An unknown p returns before anything is written, and the guard rolls the empty transaction
  // back.
  if (!find.Step()) return ClaimResult::kUnknownTicket;
  const std::string issuedTo = find.Text(0);
  const std::int64_t issuedAt = find.Int(1);
  const bool used = find.Int(2) != 0;
  // Resetting the lookup here ends its read before the writes below run on the same connection.
  find.Start();
  // The checks run in this order, so a used ticket reports kUsedTicket even when it is also stale
  // or issued elsewhere.
  if (used) return ClaimResult::kUsedTicket;
  if (issuedAt < freshSince) return ClaimResult::kStaleTicket;
  if (issuedTo != address) return ClaimResult::kOtherAddress;
  useTicket_->Start().Bind(1, p).Run();
  insertScore_->Start()
      .Bind(1, entry.name)
      .Bind(2, static_cast<std::int64_t>(entry.score))
      .Bind(3, entry.country)
      .Bind(4, entry.submittedAt)
      .Bind(5, address)
      .Bind(6, p)
      .Run();
  // Other processes, and this one through watchDb_, see this change as a new generation.
  bumpGeneration_->Start().Run();
  transaction.Commit();
  return ClaimResult::kStored;
}

std::vector<ScoreEntry> SqliteStore::BestScores(int limit, bool verifiedOnly) {
  std::lock_guard lock(mutex_);
  std::vector<ScoreEntry> entries;
  // Both queries take the limit as ?1 and fill the same six columns that EntryAt reads.
  Statement& best = (verifiedOnly ? *bestVerified_ : *bestScores_)
                        .Start()
                        .Bind(1, static_cast<std::int64_t>(limit));
  while (best.Step()) entries.push_back(EntryAt(best));
  // Reset after reading so the statement holds no read open on the connection.
  best.Start();
  return entries;
}

AttachOutcome SqliteStore::AttachRace(std::string_view p, std::string_view address,
                                      std::int64_t storedSince, std::string_view recording) {
  std::lock_guard lock(mutex_);
  // BEGIN IMMEDIATE: another process on the same file cannot attach between the look and the
  // insert.
  TransactionGuard transaction(*scoresBegin_, *scoresCommit_, *scoresRollback_);
  // The score's address and time come from the scores row, and the last column is true when a race
  // row already exists for it.
  Statement& find = findRecord_->Start().Bind(1, p);
  if (!find.Step()) return {AttachResult::kUnknownRecord};
  const std::int64_t id = find.Int(0);
  const auto score = static_cast<std::int32_t>(find.Int(1));
  const std::string storedBy = find.Text(2);
  const std::int64_t storedAt = find.Int(3);
  const bool attached = find.Int(4) != 0;
  find.Start();
  // Checked in this order: a record from another address reports kOtherAddress even when it is
  // stale or already has a race.
  if (storedBy != address) return {AttachResult::kOtherAddress};
  if (storedAt < storedSince) return {AttachResult::kStaleRecord};
  if (attached) return {AttachResult::kAlreadyAttached};
  insertRace_->Start()
      .Bind(1, id)
      .Bind(2, Code(RaceVerdict::kPending))
      .Bind(3, static_cast<std::int64_t>(std::time(nullptr)))
      .Bind(4, recording)
      .Run();
  transaction.Commit();
  return {AttachResult::kAttached, id, score};
}

// The UPDATE touches only a record that already has a race row; for any other id nothing changes
// and the generation stays as it is.
void SqliteStore::SetVerdict(std::int64_t recordId, RaceVerdict verdict, std::string_view reason) {
  std::lock_guard lock(mutex_);
  AdHocTransaction transaction(scoresDb_);
  Statement(scoresDb_, "UPDATE races SET verdict = ?1, reason = ?2 WHERE score_id = ?3")
      .Start()
      .Bind(1, Code(verdict))
      .Bind(2, reason)
      .Bind(3, recordId)
      .Run();
  // sqlite3_changes here counts the rows of the UPDATE just run.
  if (sqlite3_changes(scoresDb_) > 0) bumpGeneration_->Start().Run();
  transaction.Commit();
}

// Returns a recording only when its verdict is kVerified, so a pending, refuted or refused race is
// never handed out.
std::optional<std::string> SqliteStore::VerifiedRace(std::int64_t recordId) {
  std::lock_guard lock(mutex_);
  Statement& find = verifiedRace_->Start().Bind(1, recordId);
  std::optional<std::string> recording;
  if (find.Step()) recording = find.Text(0);
  find.Start();
  return recording;
}

// Prepared on each call, as it is used rarely; the order matches the races_by_verdict index.
std::vector<PendingRace> SqliteStore::PendingRaces() {
  std::lock_guard lock(mutex_);
  std::vector<PendingRace> races;
  Statement list(scoresDb_,
                 fmt::format("SELECT r.score_id, s.score, r.recording FROM races AS r"
                             " JOIN scores AS s ON s.id = r.score_id WHERE r.verdict = {}"
                             " ORDER BY r.uploaded_at, r.score_id",
                             Code(RaceVerdict::kPending)));
  while (list.Step()) {
    races.push_back({list.Int(0), static_cast<std::int32_t>(list.Int(1)), list.Text(2)});
  }
  return races;
}

// Serialised by watchMutex_ rather than mutex_, since it uses only watchDb_ and its own two
// fields.
std::int64_t SqliteStore::TableGeneration() {
  std::lock_guard lock(watchMutex_);
  // data_version moves only when another connection commits, and reading it touches no disk,
  // so the common case (nothing changed) costs next to nothing.
  Statement& version = dataVersion_->Start();
  // Commits on scoresDb_ come from another connection, so this process's own stored results move
  // data_version too.
  const std::int64_t dataVersion = version.Step() ? version.Int(0) : 0;
  version.Start();
  if (dataVersion != seenDataVersion_) {
    seenDataVersion_ = dataVersion;
    Statement& read = readGeneration_->Start();
    // The generation is read again only when data_version moved; otherwise the cached value is
    // returned.
    generation_ = read.Step() ? read.Int(0) : 0;
    read.Start();
  }
  return generation_;
}

// Uses a one-off statement, destroyed at return, so no reset is needed.
std::optional<std::string> SqliteStore::BanReason(std::string_view address) {
  std::lock_guard lock(mutex_);
  Statement find(scoresDb_, "SELECT reason FROM bans WHERE address = ?1");
  find.Start().Bind(1, address);
  if (!find.Step()) return std::nullopt;
  return find.Text(0);
}

void SqliteStore::AddBan(const Ban& ban) {
  std::lock_guard lock(mutex_);
  AdHocTransaction transaction(scoresDb_);
  // A second ban on the same address replaces its reason and time instead of failing on the
  // primary key.
  Statement(scoresDb_,
            "INSERT INTO bans (address, reason, banned_at) VALUES (?1, ?2, ?3)"
            " ON CONFLICT (address) DO UPDATE SET reason = excluded.reason,"
            " banned_at = excluded.banned_at")
      .Start()
      .Bind(1, ban.address)
      .Bind(2, ban.reason)
      .Bind(3, ban.bannedAt)
      .Run();
  transaction.Commit();
}

bool SqliteStore::RemoveBan(std::string_view address) {
  std::lock_guard lock(mutex_);
  AdHocTransaction transaction(scoresDb_);
  Statement(scoresDb_, "DELETE FROM bans WHERE address = ?1").Start().Bind(1, address).Run();
  // True only when a ban existed for the address.
  const bool removed = sqlite3_changes(scoresDb_) > 0;
  transaction.Commit();
  return removed;
}

std::vector<Ban> SqliteStore::Bans() {
  std::lock_guard lock(mutex_);
  std::vector<Ban> bans;
  Statement list(scoresDb_,
                 "SELECT address, reason, banned_at FROM bans ORDER BY banned_at, address");
  while (list.Step()) bans.push_back({list.Text(0), list.Text(1), list.Int(2)});
  return bans;
}

// Newest records first, by id; records without a race show kNone and an empty reason.
std::vector<StoredRecord> SqliteStore::LastRecords(int count) {
  std::lock_guard lock(mutex_);
  std::vector<StoredRecord> records;
  Statement list(scoresDb_,
                 fmt::format("SELECT s.id, s.name, s.score, s.country, s.submitted_at,"
                             " coalesce(r.verdict, {}), s.address, coalesce(r.reason, '')"
                             " FROM scores AS s LEFT JOIN races AS r ON r.score_id = s.id"
                             " ORDER BY s.id DESC LIMIT ?1",
                             Code(RaceVerdict::kNone)));
  list.Start().Bind(1, static_cast<std::int64_t>(count));
  while (list.Step()) {
    const ScoreEntry entry = EntryAt(list);
    records.push_back({entry.id, entry, list.Text(6), list.Text(7)});
  }
  return records;
}

// Both deletes share one transaction, so a record is never left without its race or the race
// without its record.
bool SqliteStore::RemoveRecord(std::int64_t id) {
  std::lock_guard lock(mutex_);
  AdHocTransaction transaction(scoresDb_);
  // Its race first, since the race refers to the record and nothing else removes it.
  Statement(scoresDb_, "DELETE FROM races WHERE score_id = ?1").Start().Bind(1, id).Run();
  Statement(scoresDb_, "DELETE FROM scores WHERE id = ?1").Start().Bind(1, id).Run();
  // sqlite3_changes reports the scores DELETE, so `removed` is false for an unknown id even if a
  // race row was deleted.
  const bool removed = sqlite3_changes(scoresDb_) > 0;
  if (removed) bumpGeneration_->Start().Run();
  transaction.Commit();
  return removed;
}

void SqliteStore::Backup(const std::string& path) {
  std::error_code ignored;
  // Never over an existing file: it may be an older backup, or the database itself.
  if (std::filesystem::exists(path, ignored)) {
    throw StoreError(fmt::format("'{}' already exists; a backup never overwrites a file", path));
  }
  std::lock_guard lock(mutex_);
  sqlite3* target = OpenDatabase(path);
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", scoresDb_, "main");
  // A step count of -1 copies every page in one step while mutex_ keeps this process's writes out.
  int result = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(target);
  if (backup) {
    const int finished = sqlite3_backup_finish(backup);
    // The finish result replaces the step result only when the step completed, so an earlier error
    // code is kept.
    if (result == SQLITE_DONE) result = finished;
  }
  // The message is read before closing the target, since its handle is gone afterwards.
  const std::string message = sqlite3_errmsg(target);
  sqlite3_close(target);
  if (result != SQLITE_OK && result != SQLITE_DONE) {
    // A failed backup leaves no partial file behind, so a later attempt at the same path is not
    // refused.
    std::filesystem::remove(path, ignored);
    throw StoreError(fmt::format("backup to '{}' failed: {}", path, message));
  }
}

// Reads the version that Migrate stored on opening; the schema_version table holds a single row.
int SqliteStore::SchemaVersion() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::stoi(RunForText(scoresDb_, "SELECT max(version) FROM schema_version")));
}

}  // namespace brakkon::server
