// The same cases against both databases: p values, submissions, races and their verdicts,
// bans, removals, the schema, and two servers sharing one database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <tuple>
#include <vector>

#include "server/postgres_cluster.h"
#include "server/server_fixture.h"

namespace brakkon::server {
// Found by gtest through the enum's namespace, so a failed comparison names the verdicts.
static void PrintTo(RaceVerdict verdict, std::ostream* out) {
  *out << "verdict " << static_cast<int>(verdict);
}
}  // namespace brakkon::server

namespace brakkon::server::testing {
namespace {

// Each TEST_P below runs once per value, first on SQLite, then on PostgreSQL.
enum class Kind { kSqlite, kPostgres };

// Gives each case an empty database: a SQLite file in the case's own TempFolder, or a PostgreSQL
// cluster made for the case. database_ is what ScoreStore is opened with, a file path or the
// cluster's URI.
class StoreTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::kPostgres) {
      // The cluster lives as long as the fixture; if it is not running, the fatal assertion keeps
      // the test body from running.
      cluster_.emplace();
      ASSERT_TRUE(cluster_->Running());
      database_ = cluster_->Uri();
    } else {
      // SQLite makes the file on first open, so a path in the fresh folder is all that is needed.
      database_ = (folder_.Path() / "scores.db").string();
    }
  }
  bool Postgres() const { return GetParam() == Kind::kPostgres; }
  // Changes the database behind the stores' backs, as an administrator or an older server would.
  void Sql(const std::string& sql) {
    if (Postgres()) {
      cluster_->Psql(sql);
      return;
    }
    // Uses its own connection for each call and closes it, so stores already open only see the
    // change through the database. sqlite3_exec runs several statements separated by semicolons in
    // one call.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  TempFolder folder_;
  std::optional<PostgresCluster> cluster_;
  std::string database_;
  FakeClock clock_;
};

// The name generator makes cases read as .../Sqlite and .../Postgres instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Kind::kSqlite, Kind::kPostgres),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return info.param == Kind::kSqlite ? "Sqlite" : "Postgres";
                         });

// Takes p out of a real version reply, the way the game does, so the test only uses values the
// service issued.
std::string IssueP(ScoreService& service, const std::string& address) {
  return records::VersionReplyP(service.VersionQuery(address).body);
}

// Issues `p` to `address` at `at` and stores a result with it at once.
void StoreRecord(ScoreStore& store, const std::string& p, const std::string& address,
                 std::int32_t score, std::int64_t at) {
  // The cutoff passed is `at` minus the ticket lifetime, and the claim comes at the moment of
  // issue, so the ticket is always fresh and the claim must store.
  store.AddTicket(p, address, at, at - kTicketLifetimeSeconds);
  ASSERT_EQ(
      store.StoreScore(p, address, at - kTicketLifetimeSeconds, ScoreEntry{"ACE", score, "X", at}),
      ClaimResult::kStored);
}

TEST_P(StoreTest, TheClaimRulesAndLimitsHold) {
  // The steps below rely on these limits: three tickets kept per address and five in all.
  ScoreStore store(database_, TicketLimits{3, 5});
  const std::int64_t t = FakeClock::kStart;
  // Both helpers take an offset in seconds from t. Each claim stores a score of 100, so every
  // kStored step adds one row.
  const auto issue = [&](const std::string& p, const std::string& address, std::int64_t at = 0) {
    store.AddTicket(p, address, t + at, t + at - kTicketLifetimeSeconds);
  };
  const auto claim = [&](const std::string& p, const std::string& address, std::int64_t at = 0) {
    return store.StoreScore(p, address, t + at - kTicketLifetimeSeconds,
                            ScoreEntry{"ACE", 100, "X", t + at});
  };
  // One sequence, since each step depends on what the ones before kept.
  const struct {
    const char* label;
    std::function<ClaimResult()> step;
    ClaimResult expected;
  } steps[] = {
      {"never issued", [&] { return claim("NOPE", "a"); }, ClaimResult::kUnknownTicket},
      {"issued to a, claimed by b",
       [&] {
         issue("B1", "a");
         return claim("B1", "b");
       },
       ClaimResult::kOtherAddress},
      {"then by a", [&] { return claim("B1", "a"); }, ClaimResult::kStored},
      {"twice", [&] { return claim("B1", "a"); }, ClaimResult::kUsedTicket},
      {"ten minutes and a second old",
       [&] {
         // S1 is claimed 601 seconds after issue: it is still found but too old, so the answer is
         // stale rather than unknown.
         issue("S1", "s");
         return claim("S1", "s", 601);
       },
       ClaimResult::kStaleTicket},
      {"a fourth from one address drops its first",
       [&] {
         // A1 is the oldest of the tickets for "a", so the fourth issue drops it.
         for (const char* p : {"A1", "A2", "A3", "A4"}) issue(p, "a");
         return claim("A1", "a");
       },
       ClaimResult::kUnknownTicket},
      {"and keeps the second", [&] { return claim("A2", "a"); }, ClaimResult::kStored},
      {"past five in all the oldest go",
       [&] {
         // The new tickets go to two other addresses, so no per-address limit applies and only the
         // overall cap can remove A3.
         for (const char* p : {"C1", "C2", "D1", "D2"}) issue(p, p[0] == 'C' ? "c" : "d");
         return claim("A3", "a");
       },
       ClaimResult::kUnknownTicket},
      {"the newest stay", [&] { return claim("A4", "a"); }, ClaimResult::kStored},
      {"issuing ten minutes later forgets the rest",
       [&] {
         // E1 is issued one second past the lifetime; that issue removes C1, so C1 is now unknown,
         // not stale as S1 was.
         issue("E1", "e", kTicketLifetimeSeconds + 1);
         return claim("C1", "c", kTicketLifetimeSeconds + 1);
       },
       ClaimResult::kUnknownTicket},
      {"but not the new one", [&] { return claim("E1", "e", kTicketLifetimeSeconds + 1); },
       ClaimResult::kStored},
  };
  // The steps run in array order against one store. The four rows left are the kStored steps: B1,
  // A2, A4 and E1.
  for (const auto& s : steps) EXPECT_EQ(s.step(), s.expected) << s.label;
  EXPECT_EQ(store.BestScores(100).size(), 4u);
}

TEST_P(StoreTest, ARaceAttachesOnceAndOnlyToItsOwnFreshRecord) {
  ScoreStore store(database_);
  const std::int64_t t = FakeClock::kStart;
  StoreRecord(store, "R1", "a", 300, t);
  store.AddTicket("UNCLAIMED", "a", t, t - kTicketLifetimeSeconds);
  // LastRecords(1) is the newest record, R1; the UNCLAIMED ticket has no record.
  const std::int64_t id = store.Backend().LastRecords(1).at(0).id;
  // In this order, so that a refused upload which kept its race anyway is caught by the next.
  const struct {
    const char* label;
    const char* p;
    const char* address;
    std::int64_t storedSince;
    AttachResult expected;
  } cases[] = {
      {"never stored", "NOPE", "a", t, AttachResult::kUnknownRecord},
      {"issued but never claimed", "UNCLAIMED", "a", t, AttachResult::kUnknownRecord},
      {"from another address", "R1", "b", t, AttachResult::kOtherAddress},
      {"stored before the window", "R1", "a", t + 1, AttachResult::kStaleRecord},
      {"its own", "R1", "a", t, AttachResult::kAttached},
      {"a second upload", "R1", "a", t, AttachResult::kAlreadyAttached},
  };
  // Each attempt passes its label as the recording, so the one pending race left shows which case
  // attached; it must be "its own".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const AttachOutcome outcome =
        store.Backend().AttachRace(c.p, c.address, c.storedSince, c.label);
    EXPECT_EQ(outcome.result, c.expected);
    if (c.expected == AttachResult::kAttached) {
      EXPECT_EQ(outcome.recordId, id);
      EXPECT_EQ(outcome.score, 300);
    }
  }
  // A refused attempt that still left a race would show up here as a second pending race.
  const std::vector<PendingRace> pending = store.Backend().PendingRaces();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].recording, "its own");

  // Uploads of the same races through two servers at once: each race is kept exactly once.
  ScoreStore other(database_);
  // Twenty fresh records C0 to C19 at address "c", each with score i.
  constexpr int kRecords = 20;
  for (int i = 0; i < kRecords; ++i) StoreRecord(store, "C" + std::to_string(i), "c", i, t);
  std::atomic<int> attached{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> uploaders;
  // Two threads go through `store` and two through `other`, a second connection to the same
  // database, and all of them try every record. Of the 80 attempts, exactly 20 must attach and
  // none may throw.
  for (ScoreStore* via : {&store, &other, &store, &other}) {
    uploaders.emplace_back([&, via] {
      for (int i = 0; i < kRecords; ++i) {
        try {
          attached += via->Backend().AttachRace("C" + std::to_string(i), "c", t, "RACE").result ==
                      AttachResult::kAttached;
        } catch (const StoreError&) {
          ++failed;
        }
      }
    });
  }
  for (std::thread& uploader : uploaders) uploader.join();
  // The 21 pending races are R1's race and one for each C record.
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(attached, kRecords);
  EXPECT_EQ(store.Backend().PendingRaces().size(), 1u + kRecords);
}

TEST_P(StoreTest, VerdictsDecideWhatTheTableShows) {
  ScoreStore store(database_);
  StoreBackend& backend = store.Backend();
  const std::int64_t t = FakeClock::kStart;
  std::int64_t ids[4] = {};
  // P0 to P3 score 400, 300, 200 and 100 at address "a"; P0 to P2 get races named "race 0" to
  // "race 2".
  for (int i = 0; i < 4; ++i) {
    const std::string p = "P" + std::to_string(i);
    StoreRecord(store, p, "a", 400 - 100 * i, t);
    // The last one never gets a race.
    if (i < 3) ids[i] = backend.AttachRace(p, "a", t, "race " + std::to_string(i)).recordId;
  }
  // AttachRace is never called for P3, so its id comes from the newest record.
  ids[3] = backend.LastRecords(1).at(0).id;
  const auto [a, b, c, none] = ids;
  using Shown = std::vector<std::tuple<std::int64_t, std::int32_t, RaceVerdict>>;
  const auto shown = [&](bool verifiedOnly) {
    Shown rows;
    for (const ScoreEntry& e : store.BestScores(10, verifiedOnly)) {
      rows.emplace_back(e.id, e.score, e.verdict);
    }
    return rows;
  };
  constexpr RaceVerdict kNone = RaceVerdict::kNone, kPending = RaceVerdict::kPending,
                        kVerified = RaceVerdict::kVerified, kRefused = RaceVerdict::kRefused;
  // Races not yet judged show as pending in the full table and are left out of the verified-only
  // one, which is empty here.
  EXPECT_EQ(
      shown(false),
      (Shown{{a, 400, kPending}, {b, 300, kPending}, {c, 200, kPending}, {none, 100, kNone}}));
  EXPECT_EQ(shown(true), Shown{});

  // Uploaded within one second by the clock; make the later records the older uploads, so
  // the order of upload and the order of the records differ.
  Sql("UPDATE races SET uploaded_at = 2000000000 - score_id");
  // After the update c has the oldest upload and a the newest, and pending races must come in
  // upload order, oldest first, with the score and recording of their record.
  const std::vector<PendingRace> pending = backend.PendingRaces();
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0].recordId, c);
  EXPECT_EQ(pending[0].score, 200);
  EXPECT_EQ(pending[0].recording, "race 2");
  EXPECT_EQ(pending[2].recordId, a);

  const struct {
    const char* label;
    std::int64_t id;
    RaceVerdict verdict;
    const char* reason;
    Shown all;
    Shown verified;
  } steps[] = {
      {"a verified", a, kVerified, "",
       Shown{{a, 400, kVerified}, {b, 300, kPending}, {c, 200, kPending}, {none, 100, kNone}},
       Shown{{a, 400, kVerified}}},
      {"b refuted", b, RaceVerdict::kRefuted, "ends at 120",
       Shown{{a, 400, kVerified}, {c, 200, kPending}, {none, 100, kNone}},
       Shown{{a, 400, kVerified}}},
      {"c refused", c, kRefused, "too long",
       Shown{{a, 400, kVerified}, {c, 200, kRefused}, {none, 100, kNone}},
       Shown{{a, 400, kVerified}}},
  };
  // Every verdict must change TableGeneration. A verified record appears in both tables, a refuted
  // one leaves both, and a refused one stays in the full table with its verdict but not in the
  // verified-only one.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.label);
    const std::int64_t generation = backend.TableGeneration();
    backend.SetVerdict(s.id, s.verdict, s.reason);
    EXPECT_NE(backend.TableGeneration(), generation);
    EXPECT_EQ(shown(false), s.all);
    EXPECT_EQ(shown(true), s.verified);
  }
  // With all three judged nothing is pending, and only a's verified race can be fetched: b, c, the
  // raceless record and an id past the last all give nullopt.
  EXPECT_TRUE(backend.PendingRaces().empty());
  EXPECT_EQ(backend.VerifiedRace(a), "race 0");
  for (const std::int64_t id : {b, c, none, none + 1}) {
    EXPECT_EQ(backend.VerifiedRace(id), std::nullopt) << id;
  }

  // LastRecords still lists the refuted b, hidden from the table, with its verdict and reason.
  std::map<std::int64_t, StoredRecord> records;
  for (const StoredRecord& record : backend.LastRecords(10)) records[record.id] = record;
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[b].entry.id, b);
  EXPECT_EQ(records[b].entry.verdict, RaceVerdict::kRefuted);
  EXPECT_EQ(records[b].reason, "ends at 120");
  EXPECT_EQ(records[c].reason, "too long");
  EXPECT_EQ(records[none].entry.verdict, kNone);

  // A removed record's race goes with it.
  EXPECT_TRUE(backend.RemoveRecord(a));
  // RemoveRecord(a) took a's race with it, so the verified-only table is empty again.
  EXPECT_EQ(backend.VerifiedRace(a), std::nullopt);
  EXPECT_EQ(shown(true), Shown{});
}

TEST_P(StoreTest, TheServiceAnswersAlike) {
  ScoreStore store(database_);
  ScoreService service(store, clock_.AsClock());
  const std::string replayed = EncodedResult("ACE", 500, IssueP(service, "10.0.0.1"), "NORWAY");
  const std::string foreign = EncodedResult("ACE", 500, IssueP(service, "10.0.0.1"), "NORWAY");
  const struct {
    const char* label;
    std::string address;
    std::function<std::string()> inf;
    int status;
    const char* body;
  } cases[] = {
      {"a good one", "10.0.0.1", [&] { return replayed; }, 200, "OK\n"},
      {"the same again", "10.0.0.1", [&] { return replayed; }, 400, "p has already been used\n"},
      {"from another address", "10.0.0.2", [&] { return foreign; }, 400,
       "p was issued to another address\n"},
      {"a forged p", "10.0.0.1", [] { return EncodedResult("ACE", 5, "K3RWZ8MHTQ5BXNJ2", "X"); },
       400, "p was not issued by this server, or has expired\n"},
      {"an unequal record", "10.0.0.1",
       [&] { return EncodedResult("BEE", 101, IssueP(service, "10.0.0.1"), "X"); }, 400, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // inf() runs when its case comes up, so the p in "an unequal record" is issued after the
    // earlier submissions. A null body means only the status is checked.
    const Reply reply = service.Submit(c.address, c.inf());
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (c.body) {
      EXPECT_EQ(reply.body, c.body);
    }
  }
  // Four counted so far from 10.0.0.1, refused ones included: six more, then the limit.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(
        service.Submit("10.0.0.1", EncodedResult("CEE", 5 * i, IssueP(service, "10.0.0.1"), "X"))
            .status,
        200);
  }
  // The eleventh within the same fake minute is refused with 429 and a 60 second Retry-After.
  const Reply limited =
      service.Submit("10.0.0.1", EncodedResult("DEE", 5, IssueP(service, "10.0.0.1"), "X"));
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.retryAfterSeconds, 60);
  // Moving the fake clock 60 seconds ends the limit, so the next submission is stored.
  clock_.Advance(60);
  EXPECT_EQ(
      service.Submit("10.0.0.1", EncodedResult("DEE", 5, IssueP(service, "10.0.0.1"), "X")).status,
      200);
  // A row holds name, score (class "n") and country cells.
  const std::string page = service.TablePage().body;
  EXPECT_NE(page.find("<td>ACE</td><td class=\"n\">500</td><td>NORWAY</td>"), std::string::npos);
  // Eight rows: the good case, the six from the loop and the one after the wait; refused
  // submissions store nothing.
  EXPECT_EQ(store.BestScores(100).size(), 8u);
}

TEST_P(StoreTest, BansRefuseWithTheReasonUntilLifted) {
  ScoreStore store(database_);
  ScoreService service(store, clock_.AsClock());
  // The result is encoded with a real p before the ban and sent again several times below.
  const std::string inf = EncodedResult("ACE", 100, IssueP(service, "192.0.2.7"), "X");
  // The ban is added through a second store on the same database; the service's store sees it
  // without being told.
  ScoreStore moderator(database_);
  moderator.Backend().AddBan({"192.0.2.7", "offensive names", FakeClock::kStart});
  // The reply carries the ban's reason after a fixed prefix.
  const Reply banned = service.Submit("192.0.2.7", inf);
  EXPECT_EQ(banned.status, 403);
  EXPECT_EQ(banned.body, "this address may not submit results: offensive names\n");
  // Even a request the rules would refuse anyway gets the ban as its answer.
  EXPECT_EQ(service.Submit("192.0.2.7", std::nullopt).status, 403);
  EXPECT_EQ(service.Submit("192.0.2.8", EncodedResult("BEE", 5, IssueP(service, "192.0.2.8"), "X"))
                .status,
            200);
  ASSERT_EQ(moderator.Backend().Bans().size(), 1u);
  EXPECT_EQ(moderator.Backend().Bans()[0].reason, "offensive names");
  // Banning again replaces the reason rather than failing.
  moderator.Backend().AddBan({"192.0.2.7", "cheating", FakeClock::kStart + 1});
  EXPECT_EQ(service.Submit("192.0.2.7", inf).body,
            "this address may not submit results: cheating\n");

  // RemoveBan is true only when a ban was there, so the second call is false.
  EXPECT_TRUE(moderator.Backend().RemoveBan("192.0.2.7"));
  EXPECT_FALSE(moderator.Backend().RemoveBan("192.0.2.7"));
  // The p was never used, so the result goes in once the ban is lifted.
  EXPECT_EQ(service.Submit("192.0.2.7", inf).status, 200);
}

TEST_P(StoreTest, TwoServersOnOneDatabaseServeOneTable) {
  ScoreStore storeA(database_);
  ScoreStore storeB(database_);
  ScoreService a(storeA, clock_.AsClock());
  ScoreService b(storeB, clock_.AsClock());
  // The p is issued by a but submitted through b: tickets live in the shared database, so b stores
  // it and a then finds the p used.
  const std::string inf = EncodedResult("ACE", 700, IssueP(a, "10.0.0.1"), "X");
  EXPECT_EQ(b.Submit("10.0.0.1", inf).status, 200);
  EXPECT_EQ(a.Submit("10.0.0.1", inf).body, "p has already been used\n");
  EXPECT_NE(a.TablePage().body.find("<td>ACE</td><td class=\"n\">700</td>"), std::string::npos);
  // Both servers render the same page from the same rows.
  EXPECT_EQ(a.TablePage().body, b.TablePage().body);

  // A moderator's removal, from a third connection, leaves both pages at once.
  ScoreStore moderator(database_);
  // LastRecords gives the submitting address, which the page does not show.
  const std::vector<StoredRecord> records = moderator.Backend().LastRecords(10);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].address, "10.0.0.1");
  EXPECT_EQ(records[0].entry.score, 700);
  // A second removal of the same id finds nothing and returns false.
  EXPECT_TRUE(moderator.Backend().RemoveRecord(records[0].id));
  EXPECT_FALSE(moderator.Backend().RemoveRecord(records[0].id));
  EXPECT_NE(a.TablePage().body.find("No scores yet."), std::string::npos);
  EXPECT_NE(b.TablePage().body.find("No scores yet."), std::string::npos);
  // The removed result's p stays used.
  EXPECT_EQ(b.Submit("10.0.0.1", inf).body, "p has already been used\n");

  // Only PostgreSQL is held to a shared limit: alternating servers, the 11th and 12th submissions
  // (i 10 and 11) get 429, and exactly ten pass.
  if (Postgres()) {
    // PostgreSQL keeps the per-address counts, so ten a minute holds over both servers.
    int accepted = 0;
    for (int i = 0; i < 12; ++i) {
      ScoreService& via = i % 2 ? a : b;
      const Reply reply =
          via.Submit("10.0.0.9", EncodedResult("BEE", 5 * i, IssueP(via, "10.0.0.9"), "X"));
      accepted += reply.status == 200;
      if (i >= 10) {
        EXPECT_EQ(reply.status, 429) << i;
      }
    }
    EXPECT_EQ(accepted, 10);
  }
}

TEST_P(StoreTest, TheSchemaIsVersionedAndANewerOneRefused) {
  {
    ScoreStore store(database_);
    EXPECT_EQ(store.Backend().SchemaVersion(), kSchemaVersion);
  }
  // Opening again neither fails nor changes anything.
  {
    ScoreStore store(database_);
    EXPECT_EQ(store.Backend().SchemaVersion(), kSchemaVersion);
    StoreRecord(store, "OLD", "10.0.0.1", 900, FakeClock::kStart);
  }
  // Back to version 2, which kept no races: upgrading keeps the result and takes its race.
  Sql("DROP TABLE races; UPDATE schema_version SET version = 2");
  {
    // Opening a database left at version 2 brings it up to kSchemaVersion, keeps the 900 result
    // with no verdict, and lets a race attach to it.
    ScoreStore store(database_);
    EXPECT_EQ(store.Backend().SchemaVersion(), kSchemaVersion);
    ASSERT_EQ(store.BestScores(10).size(), 1u);
    EXPECT_EQ(store.BestScores(10)[0].score, 900);
    EXPECT_EQ(store.BestScores(10)[0].verdict, RaceVerdict::kNone);
    EXPECT_EQ(store.Backend().AttachRace("OLD", "10.0.0.1", FakeClock::kStart, "RACE").result,
              AttachResult::kAttached);
  }
  // Any version above kSchemaVersion must be refused with a StoreError that names the version it
  // found.
  Sql("UPDATE schema_version SET version = 99");
  // If the constructor returns, ADD_FAILURE records it; the store is then closed at the end of the
  // try.
  try {
    ScoreStore store(database_);
    ADD_FAILURE() << "opened a database of a newer schema";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("schema version 99, newer than this server's"),
              std::string::npos)
        << error.what();
  }
}

TEST_P(StoreTest, ABackupHoldsTheTableOrPointsAtPgDump) {
  ScoreStore store(database_);
  ScoreService service(store, clock_.AsClock());
  ASSERT_EQ(service.Submit("10.0.0.1", EncodedResult("ACE", 100, IssueP(service, "10.0.0.1"), "X"))
                .status,
            200);
  const std::string copy = (folder_.Path() / "copy.db").string();
  // A PostgreSQL store has no backup of its own and must throw with pg_dump in the message; the
  // case ends there.
  if (Postgres()) {
    try {
      store.Backend().Backup(copy);
      ADD_FAILURE() << "a PostgreSQL backup was claimed";
    } catch (const StoreError& error) {
      EXPECT_NE(std::string(error.what()).find("pg_dump"), std::string::npos);
    }
    return;
  }
  // The SQLite copy opens as a store with the same result. A second backup to the same file, which
  // now exists, throws.
  store.Backend().Backup(copy);
  ScoreStore restored(copy);
  ASSERT_EQ(restored.BestScores(10).size(), 1u);
  EXPECT_EQ(restored.BestScores(10)[0].name, "ACE");
  EXPECT_THROW(store.Backend().Backup(copy), StoreError);
}

// A file made before the schema had a version, with today's first tables and a result in it.
TEST(SqliteSchemaTest, AnUnversionedFileIsUpgradedAndKeepsItsResults) {
  // Writes the old tables straight through sqlite3, with no schema_version table, before any
  // ScoreStore touches the file.
  TempFolder folder;
  const std::string path = (folder.Path() / "old.db").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(
          db,
          "CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
          " score INTEGER NOT NULL, country TEXT NOT NULL, submitted_at INTEGER NOT NULL,"
          " address TEXT NOT NULL, p TEXT NOT NULL UNIQUE);"
          "CREATE TABLE tickets (id INTEGER PRIMARY KEY, p TEXT NOT NULL UNIQUE,"
          " address TEXT NOT NULL, issued_at INTEGER NOT NULL,"
          " used INTEGER NOT NULL DEFAULT 0);"
          "INSERT INTO scores VALUES (1, 'OLDTIMER', 900, 'X', 1600000000, '10.0.0.1', 'P1');",
          nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  // Opening it upgrades the file to kSchemaVersion and keeps OLDTIMER's row; a ban lookup works
  // and finds none.
  ScoreStore store(path);
  EXPECT_EQ(store.Backend().SchemaVersion(), kSchemaVersion);
  ASSERT_EQ(store.BestScores(10).size(), 1u);
  EXPECT_EQ(store.BestScores(10)[0].name, "OLDTIMER");
  EXPECT_FALSE(store.Backend().BanReason("10.0.0.1").has_value());
  // storedSince 0 makes the 1600000000 record count as fresh, so a race attaches to it by its old
  // p, P1.
  EXPECT_EQ(store.Backend().AttachRace("P1", "10.0.0.1", 0, "RACE").result,
            AttachResult::kAttached);
}

}  // namespace
}  // namespace brakkon::server::testing
