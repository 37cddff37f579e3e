// Checking uploaded races: the verdict from what a playback showed, the child that plays
// them on the game's own code, and the upload's rules against a live server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "records/recording_header.h"
#include "server/race_verdict.h"
#include "server/server_fixture.h"

namespace brakkon::server::testing {
namespace {

// This is the playback state the judge takes as the name entry; a race-over with any other state
// is refuted, as the case with state 0 below shows.
constexpr std::int32_t kNameEntry = 71;

// The golden file is read from the source tree in binary; if the file is missing, the stream reads
// nothing and an empty string comes back.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(BRAKKON_SOURCE_DIR) + "/tests/replay/golden/" + name + ".replay",
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Three crashes at full speed on seed 0: the race ends by itself, in the name entry, with
// 120 points (what the replay tool's golden run of it shows).
const std::string kGameOver = "seed 0\ncar 1\n0 up\n";
constexpr std::int32_t kGameOverScore = 120;
// Paused once the level's banner has gone, and never again: the race never ends.
const std::string kPausedForever = "seed 0\ncar 1\n100 pause\n101 -\n";

TEST(RaceVerdictTest, JudgeGivesTheVerdictAndItsReason) {
  // These are the default limits: the "10 s" in the CPU reason comes from them, since that case's
  // facts carry only 77 ticks.
  const CheckLimits limits;
  struct Case {
    PlaybackFacts facts;
    std::int32_t claimed;
    RaceVerdict verdict;
    std::string reason;
  };
  // Only kRaceOver with the claimed score and the name-entry state is verified; a wrong score, a
  // wrong state, kScriptEnd and kUnreadable are refuted, and kTickLimit, kCpuLimit and kFailed are
  // refused; numbers in reasons get thousands separators, so 1230 reads 1,230.
  const Case cases[] = {
      {{PlaybackEnd::kRaceOver, 5000, kNameEntry, 9000, ""}, 5000, RaceVerdict::kVerified, ""},
      {{PlaybackEnd::kRaceOver, 1230, kNameEntry, 9000, ""},
       5000,
       RaceVerdict::kRefuted,
       "the race ends with 1,230 points, the record says 5,000"},
      {{PlaybackEnd::kRaceOver, -100, kNameEntry, 90, ""},
       0,
       RaceVerdict::kRefuted,
       "the race ends with -100 points, the record says 0"},
      {{PlaybackEnd::kRaceOver, 5000, 0, 9000, ""},
       5000,
       RaceVerdict::kRefuted,
       "the race does not reach the name entry"},
      {{PlaybackEnd::kScriptEnd, 40, 1, 1234, ""},
       40,
       RaceVerdict::kRefuted,
       "the recording ends after 1,234 ticks with the race still open"},
      {{PlaybackEnd::kUnreadable, 0, 0, 0, "race:1: bad"},
       0,
       RaceVerdict::kRefuted,
       "not a race recording: race:1: bad"},
      {{PlaybackEnd::kTickLimit, 0, 1, 2'000'000, ""},
       0,
       RaceVerdict::kRefused,
       "the race did not end within 2,000,000 ticks"},
      {{PlaybackEnd::kCpuLimit, 0, 1, 77, ""},
       0,
       RaceVerdict::kRefused,
       "the check took more than 10 s of processor time"},
      {{PlaybackEnd::kFailed, 0, 0, 0, "signal 11"},
       0,
       RaceVerdict::kRefused,
       "the check failed: signal 11"},
  };
  // Each case is judged, and its facts are also formatted and parsed back with a trailing newline,
  // so the child's output line and the parser must change together.
  for (const Case& c : cases) {
    const Verdict verdict = Judge(c.facts, c.claimed, limits);
    EXPECT_EQ(verdict.verdict, c.verdict) << FormatFacts(c.facts);
    EXPECT_EQ(verdict.reason, c.reason);
    // What the child prints reads back to the same facts.
    EXPECT_EQ(ParseFacts(FormatFacts(c.facts) + "\n"), c.facts);
  }
  // Empty, short, unknown-keyword and non-numeric lines all parse to kFailed.
  for (const std::string_view garbage : {"", "over", "over 1 2", "fine 1 2 3", "over x 71 3"}) {
    EXPECT_EQ(ParseFacts(garbage).end, PlaybackEnd::kFailed) << garbage;
  }
}

TEST(RaceVerdictTest, OnlyARecordingNamingOtherRaceDataIsRefutedUnplayed) {
  const std::string ours = "0123456789abcdef";
  const std::string body = "seed 1\n0 up\n";
  // A header naming the build's own fingerprint gives no verdict, so the race still has to be
  // played.
  EXPECT_FALSE(CheckRaceData(records::RecordingHeaderLine("1.0.0", ours) + "\n" + body, ours));
  EXPECT_FALSE(CheckRaceData(body, ours));  // a hand-written script names nothing
  // A header with an empty fingerprint counts as naming nothing, just like a script with no header
  // at all.
  EXPECT_FALSE(CheckRaceData(records::RecordingHeaderLine("1.0.0", "") + "\n" + body, ours));
  // Only a header naming a different fingerprint is refuted early, without being played.
  const std::optional<Verdict> other =
      CheckRaceData(records::RecordingHeaderLine("1.0.0", "fedcba9876543210") + "\n" + body, ours);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->verdict, RaceVerdict::kRefuted);
  EXPECT_EQ(other->reason, "recorded with other race data");
}

TEST(RaceCheckChildTest, PlaysOnTheGamesCodeAndStopsAtItsBounds) {
  // The child is the real brakkon-scored binary, and the build folder serves as its race data.
  const std::string program = BRAKKON_SCORED_PATH;
  const std::string data = BRAKKON_BUILD_DIR;
  // The {} gives default CheckLimits, which are wide enough for this race to end on its own.
  const PlaybackFacts over = PlayInChild(program, data, kGameOver, {});
  EXPECT_EQ(over.end, PlaybackEnd::kRaceOver) << over.detail;
  EXPECT_EQ(over.score, kGameOverScore);
  EXPECT_EQ(over.state, kNameEntry);
  // The race is deterministic, so its length is fixed at 1335 ticks; a change in game timing shows
  // up here first.
  EXPECT_EQ(over.ticks, 1335);
  // The golden scripts end where the replay tool says they do.
  const PlaybackFacts finish = PlayInChild(program, data, Golden("finish_level"), {});
  EXPECT_EQ(finish.end, PlaybackEnd::kRaceOver);
  EXPECT_EQ(finish.score, 80);

  // The limits are a tick cap of 5000 and 10 s of CPU; the paused race hits the tick cap first and
  // reports exactly 5000 ticks.
  const PlaybackFacts ticks = PlayInChild(program, data, kPausedForever, {5000, 10});
  EXPECT_EQ(ticks.end, PlaybackEnd::kTickLimit);
  EXPECT_EQ(ticks.ticks, 5000);
  // With 2,000,000 ticks allowed but only 1 s of CPU, the same never-ending race is stopped by the
  // processor bound instead.
  const PlaybackFacts cpu = PlayInChild(program, data, kPausedForever, {2'000'000, 1});
  EXPECT_EQ(cpu.end, PlaybackEnd::kCpuLimit);
  const PlaybackFacts junk = PlayInChild(program, data, "this is no race\n", {});
  EXPECT_EQ(junk.end, PlaybackEnd::kUnreadable);
  // A missing data folder makes the child fail before playing; this is reported as kFailed with a
  // "cannot enter" detail, not as kUnreadable.
  const PlaybackFacts noData = PlayInChild(program, data + "/no-such-folder", kGameOver, {});
  EXPECT_EQ(noData.end, PlaybackEnd::kFailed);
  EXPECT_NE(noData.detail.find("cannot enter"), std::string::npos) << noData.detail;
}

// Checks with room for the sanitizer build, which plays a race several times slower: the
// processor-time bound is not what these tests are about.
VerifySettings Unhurried() {
  VerifySettings settings;
  // 120 s replaces the default processor bound; the tick limit stays at its default.
  settings.limits.cpuSeconds = 120;
  return settings;
}

// A server with the real checks, its client and a record of `score` stored with a fresh p.
class RaceUploadTest : public ::testing::Test {
 protected:
  // Empty ticket limits and HTTP settings are used, and the checks run real child playbacks with
  // the roomy CPU bound.
  RaceUploadTest() : server_({}, {}, ChildRaceChecks(Unhurried())) {}

  std::string StoreRecord(std::string_view name, std::int32_t score) {
    // Each call takes a fresh p through a version query, so no two records share a p.
    const std::string p = server_.IssueP();
    const httplib::Result reply = server_.Submit(EncodedResult(name, score, p, "X"));
    // EXPECT is used here because gtest's ASSERT macros work only in functions returning void; the
    // p is returned either way.
    EXPECT_TRUE(reply && reply->status == 200);
    return p;
  }
  httplib::Result Upload(std::string_view p, const std::string& body) {
    // The p travels in the query string, and the race recording is the POST body.
    return server_.Client().Post("/cgi/replay.pl?p=" + std::string(p), body, "text/plain");
  }
  // The table row of `name`, or "" when it is not shown.
  std::string Row(std::string_view name) {
    const std::string page = server_.TablePage();
    const std::size_t at = page.find(std::string(name));
    if (at == std::string::npos) return "";
    // The row is cut from the last "<tr>" before the first match of the name up to the next
    // "</tr>", and the closing tag is left out.
    return page.substr(page.rfind("<tr>", at), page.find("</tr>", at) - page.rfind("<tr>", at));
  }
  std::vector<std::string> CheckLines() {
    std::vector<std::string> lines;
    // LogLines(0) returns at once with whatever has been logged, so callers wait for the verifier
    // to go idle first.
    for (const std::string& line : server_.LogLines(0)) {
      if (line.starts_with("race check")) lines.push_back(line);
    }
    return lines;
  }

  LiveServer server_;
};

TEST_F(RaceUploadTest, ARaceIsVerifiedOnlyWhenItEndsWithTheRecordsScore) {
  std::string otherLine = kGameOver;
  // Holding left together with up from tick 0 steers the car differently, so the race ends with
  // another score.
  otherLine.replace(otherLine.find("0 up"), 4, "0 up,left");
  // Seed 7 gives another race, so the same input ends with another score.
  const std::string otherSeed = "seed 7\ncar 1\n0 up\n";
  // The header names race data other than the build's, so this race is refuted without being
  // played.
  const std::string otherData =
      records::RecordingHeaderLine("1.0.0", "0000000000000000") + "\n" + kGameOver;
  struct Case {
    std::string name;
    std::int32_t claimed;
    std::string race;
    bool shown;
    std::string reason;
  };
  // Only HONEST ends shown, since refuted records leave the table; SWERVE and SEEDED give only the
  // start of their reason, because their end scores are not fixed here.
  const std::vector<Case> cases = {
      {"HONEST", kGameOverScore, kGameOver, true, ""},
      {"GREEDY", kGameOverScore + 100, kGameOver, false,
       "refuted: the race ends with 120 points, the record says 220"},
      {"SWERVE", kGameOverScore, otherLine, false, "refuted: the race ends with"},
      {"SEEDED", kGameOverScore, otherSeed, false, "refuted: the race ends with"},
      {"FOREIGN", kGameOverScore, otherData, false, "refuted: recorded with other race data"},
  };
  for (const Case& c : cases) {
    const httplib::Result reply = Upload(StoreRecord(c.name, c.claimed), c.race);
    ASSERT_TRUE(reply);
    // A 202 only means the race was queued; the verdict comes later, which is why the checks below
    // wait for WaitIdle.
    EXPECT_EQ(reply->status, 202) << c.name << ": " << reply->body;
  }
  // WaitIdle returns once the queued checks are done, so the log and the table now hold every
  // verdict.
  server_.Verifier()->WaitIdle();
  const std::vector<std::string> lines = CheckLines();
  // There is one "race check" line per upload, five in all.
  ASSERT_EQ(lines.size(), cases.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string row = Row(c.name);
    EXPECT_EQ(!row.empty(), c.shown) << row;
    if (c.shown) {
      EXPECT_NE(row.find(">verified</a>"), std::string::npos) << row;
    }
    if (!c.reason.empty()) {
      bool logged = false;
      // Any check line containing the reason counts.
      for (const std::string& line : lines) logged |= line.find(c.reason) != std::string::npos;
      EXPECT_TRUE(logged) << "no check line says '" << c.reason << "'";
    }
  }
  // The verified record's race comes back byte for byte, as a file.
  const std::vector<ScoreEntry> best = server_.Store().BestScores(10);
  // HONEST is the only stored score left; the refuted records are gone from BestScores as well.
  ASSERT_EQ(best.size(), 1u);
  const httplib::Result download =
      server_.Client().Get("/cgi/replay.pl?id=" + std::to_string(best[0].id));
  ASSERT_TRUE(download);
  EXPECT_EQ(download->status, 200);
  // The stored race must equal the uploaded body exactly.
  EXPECT_EQ(download->body, kGameOver);
  EXPECT_EQ(download->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_NE(download->get_header_value("Content-Disposition").find("attachment; filename="),
            std::string::npos);
}

TEST_F(RaceUploadTest, UploadsOutsideTheRulesAreRefusedWithTheReason) {
  const std::string p = StoreRecord("FIRST", kGameOverScore);
  const std::string body = kGameOver;
  struct Case {
    std::string what;
    std::string target;
    std::string body;
    int status;
    std::string reason;
  };
  // The cases run in order on one p: the refused posts before "the first upload" leave its race
  // slot free, the 202 fills it, and the next post is refused with "has its race already"; a p
  // that was issued but never used for a record fails like an unknown one.
  const std::vector<Case> cases = {
      {"no p", "/cgi/replay.pl", body, 400, "exactly one p"},
      {"a p never issued", "/cgi/replay.pl?p=NOSUCHP", body, 400, "no record was accepted"},
      {"a p issued but unused", "/cgi/replay.pl?p=" + server_.IssueP(), body, 400,
       "no record was accepted"},
      {"junk", "/cgi/replay.pl?p=" + p, "\x01\x02 junk\n", 400, "not a race recording"},
      {"nothing", "/cgi/replay.pl?p=" + p, "", 400, "no race recording"},
      {"the first upload", "/cgi/replay.pl?p=" + p, body, 202, "accepted"},
      {"the second upload for one p", "/cgi/replay.pl?p=" + p, body, 400, "has its race already"},
  };
  for (const Case& c : cases) {
    const httplib::Result reply = server_.Client().Post(c.target, c.body, "text/plain");
    ASSERT_TRUE(reply) << c.what;
    EXPECT_EQ(reply->status, c.status) << c.what << ": " << reply->body;
    EXPECT_NE(reply->body.find(c.reason), std::string::npos) << c.what << ": " << reply->body;
  }
  // 2 MiB is refused from its head, before a byte of it is read.
  const RawExchange big =
      SendRaw(server_.Port(),
              "POST /cgi/replay.pl?p=" + p + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                  std::to_string(2 << 20) + "\r\n\r\n" + std::string(1000, '#'),
              5);
  // 2 << 20 is 2,097,152 bytes, twice the 1,048,576 in the reply, but only 1000 bytes are sent, so
  // the 413 can come only from the Content-Length header; the reply is awaited for up to 5 s.
  EXPECT_TRUE(big.reply.starts_with("HTTP/1.1 413")) << big.reply;
  EXPECT_NE(big.reply.find("at most 1048576 bytes"), std::string::npos) << big.reply;
  // A record of another address: the store holds it as if it came from elsewhere.
  server_.Store().AddTicket("OTHERP", "192.0.2.7", FakeClock::kStart, 0);
  ASSERT_EQ(
      server_.Store().StoreScore("OTHERP", "192.0.2.7", 0, {"OTHER", 50, "", FakeClock::kStart}),
      ClaimResult::kStored);
  const httplib::Result other = Upload("OTHERP", body);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 400);
  EXPECT_NE(other->body.find("another address"), std::string::npos) << other->body;
  // Ten minutes on, the record's race is no longer taken.
  const std::string late = StoreRecord("LATE", kGameOverScore);
  // The fake clock advances 10 * 60 + 1 = 601 s, one second past the ten-minute window.
  server_.Time().Advance(10 * 60 + 1);
  const httplib::Result stale = Upload(late, body);
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->status, 400);
  EXPECT_NE(stale->body.find("older than 10 minutes"), std::string::npos) << stale->body;
  // The one race taken is checked, and nothing refused shows wrong in the table.
  server_.Verifier()->WaitIdle();
  EXPECT_NE(Row("FIRST").find(">verified</a>"), std::string::npos) << Row("FIRST");
  // OTHER's upload was refused, so its record stays in the table, unverified.
  EXPECT_NE(Row("OTHER").find("<td>unverified</td>"), std::string::npos) << Row("OTHER");
  // Nothing to download but the verified race.
  const httplib::Result missing = server_.Client().Get("/cgi/replay.pl?id=999");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST(RaceUploadLimitsTest, ARaceThatNeverEndsIsRefusedAtTheTickCap) {
  VerifySettings settings;
  // With a cap of 3000 ticks, the paused race stops at 3,000 ticks, and the reason gives that
  // number with its separator.
  settings.limits.tickLimit = 3000;
  LiveServer server({}, {}, ChildRaceChecks(settings));
  const std::string p = server.IssueP();
  ASSERT_EQ(server.Submit(EncodedResult("STUCK", 10, p, "X"))->status, 200);
  const httplib::Result reply =
      server.Client().Post("/cgi/replay.pl?p=" + p, kPausedForever, "text/plain");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 202);
  server.Verifier()->WaitIdle();
  // The newest record is read from the backend, because the verdict and its reason are not on the
  // table page.
  const std::vector<StoredRecord> records = server.Store().Backend().LastRecords(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].entry.verdict, RaceVerdict::kRefused);
  EXPECT_EQ(records[0].reason, "the race did not end within 3,000 ticks");
  // Refused is not refuted: the record stays, unverified.
  EXPECT_NE(server.TablePage().find("STUCK"), std::string::npos);
}

TEST(RaceUploadLimitsTest, ABurstPastTheQueueGets503AndTheServerKeepsAnswering) {
  LiveServer server({}, {}, ChildRaceChecks());
  constexpr int kUploads = 100;
  std::vector<std::string> ps;
  // Each ticket and score goes straight into the store, giving 100 ps with records B0 to B99
  // without any version queries.
  for (int i = 0; i < kUploads; ++i) {
    const std::string p = "BURST" + std::to_string(i);
    server.Store().AddTicket(p, "127.0.0.1", FakeClock::kStart, 0);
    ASSERT_EQ(
        server.Store().StoreScore(p, "127.0.0.1", 0,
                                  {"B" + std::to_string(i), kGameOverScore, "", FakeClock::kStart}),
        ClaimResult::kStored);
    ps.push_back(p);
  }
  std::atomic<int> accepted = 0;
  std::atomic<int> busy = 0;
  std::atomic<int> other = 0;
  std::vector<std::thread> senders;
  // Four threads each send every fourth upload (t, t + 4, …), so the 100 uploads are split 25
  // apiece and arrive at once.
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", server.Port());
      for (int i = t; i < kUploads; i += 4) {
        const httplib::Result reply =
            client.Post("/cgi/replay.pl?p=" + ps[i], kGameOver, "text/plain");
        // A failed request counts as status 0, which lands in `other`.
        const int status = reply ? reply->status : 0;
        (status == 202 ? accepted : status == 503 ? busy : other)++;
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  // While the checks run, a version query is answered at once.
  const auto asked = std::chrono::steady_clock::now();
  // IssueP makes a version query, which must be answered within 1 s while the queued checks still
  // run.
  EXPECT_FALSE(server.IssueP().empty());
  const auto waited = std::chrono::steady_clock::now() - asked;
  EXPECT_LT(waited, std::chrono::seconds(1));
  EXPECT_EQ(other, 0);
  // At least kMaxWaitingChecks uploads are queued before the 503s start, and every upload is
  // either queued or busy.
  EXPECT_GE(accepted, static_cast<int>(kMaxWaitingChecks));
  EXPECT_GT(busy, 0);
  EXPECT_EQ(accepted + busy, kUploads);
  std::printf("burst of %d uploads: %d accepted, %d answered 503; version query in %lld ms\n",
              kUploads, accepted.load(), busy.load(),
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
}

TEST(RaceUploadLimitsTest, AServerWithoutRaceDataAnswers501) {
  // A LiveServer built with no RaceChecks has no verifier.
  LiveServer server;
  const std::string p = server.IssueP();
  ASSERT_EQ(server.Submit(EncodedResult("PLAIN", 10, p, "X"))->status, 200);
  const httplib::Result reply =
      server.Client().Post("/cgi/replay.pl?p=" + p, kGameOver, "text/plain");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 501);
  // The 501 body points to the --data option.
  EXPECT_NE(reply->body.find("--data"), std::string::npos);
  // Without race data, the record stays listed as unverified.
  EXPECT_NE(server.TablePage().find("unverified"), std::string::npos);
}

TEST(RaceUploadLimitsTest, VerifiedOnlyShowsOnlyVerifiedRecords) {
  RaceChecks checks = ChildRaceChecks(Unhurried());
  checks.verifiedOnly = true;
  LiveServer server({}, {}, checks);
  for (const auto& [name, race] :
       {std::pair{"SHOWN", kGameOver}, std::pair{"HIDDEN", std::string()}}) {
    // HIDDEN has an empty race, so nothing is uploaded for it; under verifiedOnly its unverified
    // record is left out of the table.
    const std::string p = server.IssueP();
    ASSERT_EQ(server.Submit(EncodedResult(name, kGameOverScore, p, "X"))->status, 200);
    if (!race.empty()) {
      EXPECT_EQ(server.Client().Post("/cgi/replay.pl?p=" + p, race, "text/plain")->status, 202);
    }
  }
  server.Verifier()->WaitIdle();
  const std::string page = server.TablePage();
  EXPECT_NE(page.find("SHOWN"), std::string::npos);
  EXPECT_EQ(page.find("HIDDEN"), std::string::npos);
  EXPECT_NE(page.find("Only verified scores are shown"), std::string::npos);
}

}  // namespace
}  // namespace brakkon::server::testing
