// The real brakkon-scored program: its exit codes, and an accepted result surviving kill -9.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/server_fixture.h"
#include "server/server_process.h"

namespace brakkon::server::testing {
namespace {

TEST(ProcessTest, AnAcceptedResultSurvivesKillNine) {
  TempFolder folder;
  const std::filesystem::path database = folder.Path() / "scores.db";
  std::string inf;
  {
    // The first server lives in its own block, so it is gone before the second one opens the same
    // database file.
    RunningServer server(database.string(), folder.Path() / "first.log");
    ASSERT_NE(server.Port(), 0) << ReadFile(folder.Path() / "first.log");
    httplib::Client client("127.0.0.1", server.Port());
    const httplib::Result version = client.Get("/cgi/version.pl?version&prg=Brakkon");
    ASSERT_TRUE(version);
    // The p from the version reply goes into the encoded result, and the claimed score 4242 - 2 =
    // 4240 is the number the table row below must show.
    inf = EncodedResult("SURVIVOR", 4242 - 2, records::VersionReplyP(version->body), "ICELAND");
    const httplib::Result accepted = client.Get(kSubmitPath + inf);
    ASSERT_TRUE(accepted);
    ASSERT_EQ(accepted->status, 200) << accepted->body;
    // A process killed by a signal is expected to report 128 plus that signal, here 128 + 9 = 137;
    // the accepted record must already be on disk by then.
    EXPECT_EQ(server.End(SIGKILL), 128 + SIGKILL);
  }
  RunningServer again(database.string(), folder.Path() / "second.log");
  ASSERT_NE(again.Port(), 0) << ReadFile(folder.Path() / "second.log");
  httplib::Client client("127.0.0.1", again.Port());
  const httplib::Result page = client.Get(kTablePath);
  ASSERT_TRUE(page);
  // The whole row is matched, so the name, the score and the country must all have come back from
  // the file written before the kill.
  EXPECT_NE(page->body.find("<td>SURVIVOR</td><td class=\"n\">4240</td><td>ICELAND</td>"),
            std::string::npos)
      << page->body;
  // The used p came through as well.
  const httplib::Result replay = client.Get(kSubmitPath + inf);
  ASSERT_TRUE(replay);
  // Sending the same encoded result again shows that the p's used mark was kept across the kill,
  // not only the score.
  EXPECT_EQ(replay->body, "p has already been used\n");
  // A request is logged once its answer is written, which may come after the client has
  // read it: the line is waited for before the server is stopped.
  const std::string line = "GET /cgi/version.pl?prg=Brakkon&show&type=0 200";
  std::string log = ReadFile(folder.Path() / "second.log");
  // This polls at most 500 times, 10 ms apart, which is about 5 seconds, before the expectation
  // below reports the log.
  for (int i = 0; i < 500 && log.find(line) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    log = ReadFile(folder.Path() / "second.log");
  }
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // Unlike the killed first run, a SIGTERM stop must exit with 0.
  EXPECT_EQ(again.End(SIGTERM), 0);
}

TEST(ProcessTest, PrintsTheProtocolAndRefusesBadArguments) {
  const Finished protocol = RunToEnd({"--print-protocol"});
  EXPECT_EQ(protocol.exitCode, 0);
  EXPECT_EQ(protocol.out, "alphabet=" + std::string(records::kScoreAlphabet) +
                              "\nkey=" + std::string(1, records::kScoreKey) + "\n");

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--listen", "nowhere"}, {"--port", "80"}}) {
    const Finished refused = RunToEnd(args);
    // Each bad argument exits with 2, writes nothing to stdout and puts the usage text on stderr.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(refused.err.find("usage: brakkon-scored"), std::string::npos) << refused.err;
  }

  TempFolder folder;
  // The parent folders do not exist, so the database cannot be opened; this gives exit code 1, not
  // the argument error 2.
  const Finished unopenable = RunToEnd({"--db", (folder.Path() / "no/such/dir/x.db").string()});
  EXPECT_EQ(unopenable.exitCode, 1);
  EXPECT_NE(unopenable.err.find("cannot open database"), std::string::npos) << unopenable.err;
}

}  // namespace
}  // namespace brakkon::server::testing
