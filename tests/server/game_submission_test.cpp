// The game's own submission, over its real HTTP client, against the score server:
// the result shows in the table; a stopped or silent server ends in the message.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/headless/headless_platform.h"
#include "platform/sdl/curl_http.h"
#include "race/race_fixture.h"
#include "records/score_submission.h"
#include "server_fixture.h"
#include "shell/race_recorder.h"

namespace brakkon::server::testing {
namespace {

std::string Host(int port) {
  return "127.0.0.1:" + std::to_string(port);
}

bool Told(const platform::HeadlessDialogs& dialogs) {
  return dialogs.messages.size() == 1 && dialogs.messages[0].text == records::kCantConnectMessage;
}

TEST(GameSubmissionTest, TheGamesResultAppearsInTheTable) {
  LiveServer server;
  platform::CurlHttp http;
  platform::HeadlessDialogs dialogs;
  records::SubmitScore(http, dialogs, Host(server.Port()), "ACE OF SPADES", 12340, "NORWAY");
  EXPECT_TRUE(dialogs.messages.empty());
  ASSERT_EQ(server.StoredCount(), 1u);
  const std::string page = server.TablePage();
  EXPECT_NE(page.find("ACE OF SPADES"), std::string::npos);
  EXPECT_NE(page.find("12340"), std::string::npos);
}

TEST(GameSubmissionTest, AStoppedServerEndsInTheMessage) {
  int port = 0;
  {
    LiveServer server;
    port = server.Port();
  }
  platform::CurlHttp http;
  platform::HeadlessDialogs dialogs;
  records::SubmitScore(http, dialogs, Host(port), "ACE", 100, "");
  EXPECT_TRUE(Told(dialogs));
}

TEST(GameSubmissionTest, AServerThatNeverAnswersIsGivenUpWithTheMessage) {
  httplib::Server silent;
  silent.Get("/cgi/version.pl", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    res.set_content("OK|1|0|0|P|", "text/plain");
  });
  const int port = silent.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { silent.listen_after_bind(); });
  while (!silent.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  platform::CurlHttp http;
  http.totalTimeoutMs = 300;  // the game's own bound is 10 s
  platform::HeadlessDialogs dialogs;
  const auto start = std::chrono::steady_clock::now();
  records::SubmitScore(http, dialogs, Host(port), "ACE", 100, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(Told(dialogs));
  silent.stop();
  thread.join();
}

// A race the game played and recorded itself, sent as the player sends it: the record is
// verified by the server's own playback, and the race it serves is the one sent.
class GameRaceTest : public test::RaceFixture {};

TEST_F(GameRaceTest, APlayedRaceIsVerifiedAndServedBackByteForByte) {
  shell::StartRaceRecording(form(), {});
  StartRace(1, 2024);
  // Every score enters this table, so the race ends in the name entry.
  for (records::THighScore& entry : form().World().Records.HighScores) entry.Score = -1;
  SkipBanner();
  HoldKey(platform::vk::kUp);
  for (int step = 0; step < 40 && race().RaceRunning; ++step) {
    const int steer = step % 3 == 0 ? platform::vk::kLeft : platform::vk::kRight;
    HoldKey(steer);
    Ticks(9);
    ReleaseKey(steer);
    Ticks(21);
  }
  ReleaseKey(platform::vk::kUp);
  if (shell().GameState == world::TGameState::Race) {
    TickUntil([&] { return race().RaceRunning; }, 300);
    TapKey(platform::vk::kEscape);
    Ticks(1);
    TapKey('Y');
    Ticks(1);
  }
  ASSERT_EQ(shell().GameState, world::TGameState::NameEntry);
  const std::int32_t score = form().World().Race.Score;
  const std::string recording = form().World().Records.LastRace;
  ASSERT_FALSE(recording.empty());

  VerifySettings settings;
  settings.limits.cpuSeconds = 120;  // the sanitizer build plays the race several times slower
  LiveServer server({}, {}, ChildRaceChecks(settings));
  platform::CurlHttp http;
  platform::HeadlessDialogs dialogs;
  records::SubmitScore(http, dialogs, Host(server.Port()), "DRIVER", score, "", recording);
  EXPECT_TRUE(dialogs.messages.empty());
  server.Verifier()->WaitIdle();
  const std::vector<ScoreEntry> best = server.Store().BestScores(10);
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0].score, score);
  EXPECT_EQ(best[0].verdict, RaceVerdict::kVerified)
      << ::testing::PrintToString(server.LogLines(0));
  const httplib::Result download =
      server.Client().Get("/cgi/replay.pl?id=" + std::to_string(best[0].id));
  ASSERT_TRUE(download);
  EXPECT_TRUE(download->body == recording) << "the served race differs from the one sent";
  std::printf("a %lld-byte race of %d points, verified\n", static_cast<long long>(recording.size()),
              score);
}

}  // namespace
}  // namespace brakkon::server::testing
