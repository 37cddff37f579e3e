// Several brakkon-scored processes on one PostgreSQL database, the moderators' commands, and
// client addresses behind a trusted proxy.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <latch>
#include <regex>
#include <thread>

#include "server/postgres_cluster.h"
#include "server/server_fixture.h"
#include "server/server_process.h"
#include "server/trusted_proxies.h"

namespace brakkon::server::testing {
namespace {

// The version query whose reply carries a fresh p; the submissions below must carry a p, and the
// server refuses one issued to another client address.
const std::string kVersionPath = "/cgi/version.pl?version&prg=Brakkon";

httplib::Headers From(const std::string& address) {
  return address.empty() ? httplib::Headers{} : httplib::Headers{{"X-Forwarded-For", address}};
}

// Records a non-fatal failure and returns an empty p when the query fails, so the test goes on and
// fails later where the p is used; `forwardedFor` must match the address the submission later
// claims.
std::string IssueP(int port, const std::string& forwardedFor = "") {
  httplib::Client client("127.0.0.1", port);
  const httplib::Result reply = client.Get(kVersionPath, From(forwardedFor));
  if (!reply || reply->status != 200) {
    ADD_FAILURE() << "version query failed";
    return {};
  }
  return records::VersionReplyP(reply->body);
}

// Status and body of one submission.
std::pair<int, std::string> Submit(int port, const std::string& inf,
                                   const std::string& forwardedFor = "") {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(10));
  const httplib::Result reply = client.Get(kSubmitPath + inf, From(forwardedFor));
  // No reply at all, such as a refused connection or a read past the 10 s timeout, becomes status
  // 0, which no expectation here accepts.
  if (!reply) return {0, "no answer"};
  return {reply->status, reply->body};
}

std::string Table(int port) {
  httplib::Client client("127.0.0.1", port);
  const httplib::Result reply = client.Get(kTablePath);
  // A failed fetch yields "no table", so searches for a name miss and comparisons between the two
  // processes' pages fail.
  return reply && reply->status == 200 ? reply->body : std::string("no table");
}

// Runs the admin command against `database` to the end; the tests expect exit code 0 on success, 1
// when the target is absent or the backup file exists, and 2 for an unknown command or a malformed
// address.
Finished Admin(const std::string& database, std::vector<std::string> args) {
  args.insert(args.begin(), {"admin", "--db", database});
  return RunToEnd(args);
}

class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion in SetUp makes gtest skip the test body, so the tests never run without a
    // database or a started process.
    ASSERT_TRUE(cluster_.Running());
    a_.emplace(cluster_.Uri(), cluster_.Folder() / "a.log",
               std::vector<std::string>{"--trusted-proxy", "127.0.0.1"});
    b_.emplace(cluster_.Uri(), cluster_.Folder() / "b.log",
               std::vector<std::string>{"--trusted-proxy", "127.0.0.1"});
    // Port 0 means the process did not come up; its log is printed to show why.
    ASSERT_NE(a_->Port(), 0) << a_->Log();
    ASSERT_NE(b_->Port(), 0) << b_->Log();
  }

  PostgresCluster cluster_;
  std::optional<RunningServer> a_, b_;
};

TEST_F(ClusterTest, TwoProcessesServeOneTableAndObeyTheModerator) {
  const int a = a_->Port();
  const int b = b_->Port();
  // Issued by a but submitted to b: b accepts it because both processes share the database, and
  // the same p sent to a is then refused as used.
  const std::string inf = EncodedResult("ACE DRIVER", 1230, IssueP(a), "NORWAY");
  EXPECT_EQ(Submit(b, inf), std::make_pair(200, std::string("OK\n")));
  EXPECT_EQ(Submit(a, inf), std::make_pair(400, std::string("p has already been used\n")));
  const std::string page = Table(a);
  EXPECT_NE(page.find("<td>ACE DRIVER</td><td class=\"n\">1230</td>"), std::string::npos) << page;
  // Both processes render the same page from the shared rows.
  EXPECT_EQ(Table(b), page);

  // Ten a minute from one address, whichever process takes them.
  int accepted = 0;
  // Eleven submissions alternate b, a, b, ... with scores 0, 5, ..., 50; the first ten (up to
  // score 45) pass and the eleventh, sent to b, meets the per-address limit with 429.
  for (int i = 0; i < 11; ++i) {
    const int via = i % 2 ? a : b;
    const auto [status, body] =
        Submit(via, EncodedResult("BEE", 5 * i, IssueP(via, "203.0.113.5"), "X"), "203.0.113.5");
    accepted += status == 200;
    if (i == 10) {
      EXPECT_EQ(status, 429) << body;
    }
  }
  EXPECT_EQ(accepted, 10);

  // The newest row is the last accepted one, score 45; columns are id, time, address, score, name,
  // country and race, with "-" when there is no race.
  const Finished list = Admin(cluster_.Uri(), {"list", "--last", "1"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  std::smatch row;
  const std::regex firstRow("\n([0-9]+)\t[0-9T:Z-]+\t203\\.0\\.113\\.5\t45\tBEE\tX\t-\n");
  ASSERT_TRUE(std::regex_search(list.out, row, firstRow)) << list.out;
  const Finished all = Admin(cluster_.Uri(), {"list"});
  const std::regex aceRow("\n([0-9]+)\t[0-9T:Z-]+\t127\\.0\\.0\\.1\t1230\tACE DRIVER\tNORWAY\t-\n");
  ASSERT_TRUE(std::regex_search(all.out, row, aceRow)) << all.out;
  const Finished removed = Admin(cluster_.Uri(), {"remove", row[1].str()});
  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(removed.out, "removed record " + row[1].str() + "\n");
  // Removal shows at once on both processes' pages.
  for (const int port : {a, b}) EXPECT_EQ(Table(port).find("ACE DRIVER"), std::string::npos);
  // Removing the same id again finds nothing and exits 1.
  EXPECT_EQ(Admin(cluster_.Uri(), {"remove", row[1].str()}).exitCode, 1);

  EXPECT_EQ(Admin(cluster_.Uri(), {"ban", "198.51.100.9", "--reason", "offensive names"}).exitCode,
            0);
  // The ban, with its reason in the reply, holds at both processes.
  for (const int port : {a, b}) {
    EXPECT_EQ(
        Submit(port, EncodedResult("CEE", 5, IssueP(port, "198.51.100.9"), "X"), "198.51.100.9"),
        std::make_pair(403, std::string("this address may not submit results: offensive names\n")));
  }
  const Finished bans = Admin(cluster_.Uri(), {"bans"});
  EXPECT_NE(bans.out.find("198.51.100.9\t"), std::string::npos) << bans.out;
  EXPECT_EQ(Admin(cluster_.Uri(), {"unban", "198.51.100.9"}).exitCode, 0);
  // A second unban of the same address finds no ban and exits 1.
  EXPECT_EQ(Admin(cluster_.Uri(), {"unban", "198.51.100.9"}).exitCode, 1);
  // After the unban the address submits again, with a p from a accepted at b.
  EXPECT_EQ(
      Submit(b, EncodedResult("CEE", 5, IssueP(a, "198.51.100.9"), "X"), "198.51.100.9").first,
      200);
  // A PostgreSQL database is backed up through pg_dump, and the command's error output names it.
  EXPECT_NE(
      Admin(cluster_.Uri(), {"backup", (cluster_.Folder() / "x.db").string()}).err.find("pg_dump"),
      std::string::npos);
}

TEST_F(ClusterTest, TwoProcessesRacingForOnePAcceptItOnce) {
  // Forty rounds, each with its own address, score and p.
  constexpr int kTries = 40;
  int doubles = 0;
  int nones = 0;
  for (int i = 0; i < kTries; ++i) {
    // A fresh address each time keeps the rate limit out of the way.
    const std::string address = "10.7.0." + std::to_string(i + 1);
    const std::string inf = EncodedResult("RACER", 5 * i, IssueP(a_->Port(), address), "X");
    // Both threads wait here until both have connected, so their submissions of one p leave
    // together.
    std::latch start(2);
    std::pair<int, std::string> replies[2];
    std::thread racers[2];
    for (int r = 0; r < 2; ++r) {
      // `r` is captured by value so each thread writes only its own slot of `replies`.
      racers[r] = std::thread([&, r] {
        httplib::Client client("127.0.0.1", r == 0 ? a_->Port() : b_->Port());
        client.set_read_timeout(std::chrono::seconds(10));
        // Connected before the start, so both requests leave at the same moment.
        client.set_keep_alive(true);
        client.Get("/");
        start.arrive_and_wait();
        const httplib::Result reply = client.Get(kSubmitPath + inf, From(address));
        // A missing reply counts as status 0: not accepted, and it fails the body check below.
        replies[r] =
            reply ? std::make_pair(reply->status, reply->body) : std::make_pair(0, std::string());
      });
    }
    for (std::thread& racer : racers) racer.join();
    // Exactly one acceptance per round is required: two means the p was used twice, none means
    // both were refused.
    const int accepted = (replies[0].first == 200) + (replies[1].first == 200);
    doubles += accepted > 1;
    nones += accepted == 0;
    for (const auto& [status, body] : replies) {
      if (status != 200) {
        // The loser must be refused for reuse, not for any other reason.
        EXPECT_EQ(body, "p has already been used\n");
      }
    }
  }
  EXPECT_EQ(doubles, 0);
  EXPECT_EQ(nones, 0);
  const std::string page = Table(b_->Port());
  int rows = 0;
  for (std::size_t at = page.find("<td>RACER</td>"); at != std::string::npos;
       at = page.find("<td>RACER</td>", at + 1))
    ++rows;
  // Scores 0 to 195 make forty distinct rows, one per round.
  EXPECT_EQ(rows, kTries);
}

TEST_F(ClusterTest, OneProcessKilledTheOtherCarriesOnAndNothingIsLost) {
  const std::string first = EncodedResult("BEFORE", 100, IssueP(a_->Port()), "X");
  ASSERT_EQ(Submit(a_->Port(), first).first, 200);
  // Issued by a and left unused before a dies.
  const std::string pending = IssueP(a_->Port());
  // A process ended by a signal reports 128 plus its number, 137 for SIGKILL, which gives it no
  // chance to shut down.
  EXPECT_EQ(a_->End(SIGKILL), 128 + SIGKILL);
  // The p issued by the dead process is still good at the living one.
  EXPECT_EQ(Submit(b_->Port(), EncodedResult("AFTER", 200, pending, "X")).first, 200);
  const std::string page = Table(b_->Port());
  EXPECT_NE(page.find("<td>BEFORE</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>AFTER</td>"), std::string::npos);
}

TEST(ProxyTest, OnlyATrustedPeerNamesTheClient) {
  TempFolder folder;
  // Here the database is a file path, not a PostgreSQL URI.
  const std::string database = (folder.Path() / "scores.db").string();
  {
    // Scoped so this server ends before the second one opens the same file.
    RunningServer server(database, folder.Path() / "trusting.log",
                         {"--trusted-proxy", "127.0.0.1"});
    ASSERT_NE(server.Port(), 0) << server.Log();
    // The trusted header makes the p belong to 198.51.100.1.
    const std::string p = IssueP(server.Port(), "198.51.100.1");
    const std::string inf = EncodedResult("ACE", 100, p, "X");
    EXPECT_EQ(Submit(server.Port(), inf, "198.51.100.2").second,
              "p was issued to another address\n");
    EXPECT_EQ(Submit(server.Port(), inf).second, "p was issued to another address\n");
    // What a client wrote comes first, the proxy appends what it saw: the last one counts.
    EXPECT_EQ(Submit(server.Port(), inf, "192.0.2.66, 198.51.100.1").first, 200);
    // The line is written once the reply is out, so it may come a moment after it.
    const std::string line = " 198.51.100.1 GET /cgi/version.pl?hs&prg=Brakkon&inf=[";
    // Polled every 10 ms for up to 5 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.Log().find(line) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(server.Log().find(line), std::string::npos) << server.Log();
    // SIGTERM ends the server cleanly, with exit code 0.
    EXPECT_EQ(server.End(SIGTERM), 0);
  }
  RunningServer server(database, folder.Path() / "plain.log");
  ASSERT_NE(server.Port(), 0) << server.Log();
  // Without --trusted-proxy the header is nobody's word: the p is the peer's.
  const std::string p = IssueP(server.Port(), "198.51.100.1");
  EXPECT_EQ(Submit(server.Port(), EncodedResult("ACE", 100, p, "X"), "198.51.100.3").first, 200);
}

TEST(ProxyTest, TheClientIsTheLastUntrustedHop) {
  // Trusted peers are literal IPv4 and IPv6 addresses.
  const TrustedProxies proxies({"127.0.0.1", "10.0.0.2", "::1"});
  const struct {
    std::string peer;
    std::string forwardedFor;
    std::string client;
  } cases[] = {
      {"127.0.0.1", "198.51.100.1", "198.51.100.1"},
      {"127.0.0.1", "", "127.0.0.1"},
      {"192.0.2.1", "198.51.100.1", "192.0.2.1"},  // not a trusted peer: ignored
      {"127.0.0.1", "6.6.6.6, 198.51.100.1", "198.51.100.1"},
      {"127.0.0.1", "198.51.100.1, 10.0.0.2", "198.51.100.1"},  // through two proxies
      {"127.0.0.1", "10.0.0.2,127.0.0.1", "10.0.0.2"},          // only proxies: the first
      {"127.0.0.1", "198.51.100.1:4711", "198.51.100.1"},
      {"127.0.0.1", "[2001:db8::1]:4711", "2001:db8::1"},
      {"127.0.0.1", "2001:DB8::0001", "2001:db8::1"},
      {"127.0.0.1", "::ffff:198.51.100.1", "198.51.100.1"},
      {"::1", "198.51.100.1", "198.51.100.1"},
      {"127.0.0.1", "1.2.3.4, junk", "127.0.0.1"},  // a broken proxy: its own address
      {"127.0.0.1", "junk, 1.2.3.4", "1.2.3.4"},    // junk a client wrote is never reached
      {"127.0.0.1", " , 198.51.100.1 ,", "198.51.100.1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proxies.ClientAddress(c.peer, c.forwardedFor), c.client)
        << c.peer << " / " << c.forwardedFor;
  }
  // With no trusted proxies the header never counts.
  EXPECT_EQ(TrustedProxies().ClientAddress("127.0.0.1", "198.51.100.1"), "127.0.0.1");
  // Only literal addresses are accepted; a host name throws.
  EXPECT_THROW(TrustedProxies({"localhost"}), std::invalid_argument);
}

TEST(AdminTest, ListsRemovesBansAndBacksUpAnSqliteFile) {
  TempFolder folder;
  const std::string database = (folder.Path() / "scores.db").string();
  {
    RunningServer server(database, folder.Path() / "server.log");
    ASSERT_NE(server.Port(), 0) << server.Log();
    ASSERT_EQ(Submit(server.Port(), EncodedResult("ACE", 100, IssueP(server.Port()), "X")).first,
              200);
    ASSERT_EQ(Submit(server.Port(), EncodedResult("BEE", 200, IssueP(server.Port()), "Y")).first,
              200);
    const Finished list = Admin(database, {"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_TRUE(
        std::regex_match(list.out, std::regex("id\tsubmitted\taddress\tscore\tname\tcountry\trace\n"
                                              "2\t[0-9T:Z-]+\t127\\.0\\.0\\.1\t200\tBEE\tY\t-\n"
                                              "1\t[0-9T:Z-]+\t127\\.0\\.0\\.1\t100\tACE\tX\t-\n")))
        << list.out;
    // The running server drops it from its page at once.
    EXPECT_EQ(Admin(database, {"remove", "2"}).exitCode, 0);
    EXPECT_EQ(Table(server.Port()).find("BEE"), std::string::npos);
    EXPECT_NE(Table(server.Port()).find("ACE"), std::string::npos);
    // Without --reason the ban carries a default reason.
    EXPECT_EQ(Admin(database, {"ban", "127.0.0.1"}).out,
              "banned 127.0.0.1: banned by the table's moderators\n");
    // The ban covers the test's own address, so its next submission is refused with 403.
    EXPECT_EQ(Submit(server.Port(), EncodedResult("CEE", 5, IssueP(server.Port()), "X")).first,
              403);
    // Backed up while the server still runs.
    const Finished backup = Admin(database, {"backup", (folder.Path() / "copy.db").string()});
    EXPECT_EQ(backup.exitCode, 0) << backup.err;
  }
  // The copy holds the state at backup time: ACE stays, the removed BEE is gone, and the ban is
  // kept.
  const Finished copy = Admin((folder.Path() / "copy.db").string(), {"list"});
  EXPECT_NE(copy.out.find("\tACE\tX\t-\n"), std::string::npos) << copy.out;
  EXPECT_EQ(copy.out.find("BEE"), std::string::npos);
  EXPECT_NE(Admin((folder.Path() / "copy.db").string(), {"bans"}).out.find("127.0.0.1\t"),
            std::string::npos);
  // The copy file now exists, so a second backup onto it exits 1.
  EXPECT_EQ(Admin(database, {"backup", (folder.Path() / "copy.db").string()}).exitCode, 1);
  EXPECT_EQ(Admin(database, {"frobnicate"}).exitCode, 2);
  EXPECT_EQ(Admin(database, {"ban", "not-an-address"}).exitCode, 2);
}

}  // namespace
}  // namespace brakkon::server::testing
