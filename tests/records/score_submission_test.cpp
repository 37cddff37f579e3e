// The submission: the version query decides, the record goes out encoded,
// failures of the sending stay silent.
#include "records/score_submission.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "records/score_codec.h"
#include "records/web_links.h"

namespace brakkon::records {
namespace {

constexpr const char* kHost = "scores.test:8642";

class ScoreSubmissionTest : public ::testing::Test {
 protected:
  void Submit(const std::string& name = "ACE", std::int32_t score = 1234,
              const std::string& country = "NORWAY", std::string_view recording = {}) {
    // Uses the fixture's fake HTTP client and dialogs, so every request and message can be
    // inspected afterwards.
    SubmitScore(http, dialogs, kHost, name, score, country, recording);
  }
  void ReplyToVersion(const std::string& body, bool fail = false) {
    // Keys the canned reply by the version query's address; `fail` marks the request as failed,
    // whatever the body.
    http.replies[VersionQueryAddress(kHost)] = {body, fail};
  }
  // The record the second request carried.
  std::string SentRecord() {
    // The record travels in the address of the second request, after the submission prefix.
    // Anything that fails to decode shows as "(undecodable)".
    EXPECT_GE(http.requests.size(), 2u);
    if (http.requests.size() < 2) return {};
    const std::string prefix = SubmissionAddress(kHost, "");
    EXPECT_EQ(http.requests[1].compare(0, prefix.size(), prefix), 0);
    return DecodeRecord(http.requests[1].substr(prefix.size())).value_or("(undecodable)");
  }
  bool Told() const {
    // True only for exactly one information message titled "Information" that carries the
    // can't-connect text.
    return dialogs.messages.size() == 1 &&
           dialogs.messages[0].kind == platform::MessageKind::kInformation &&
           dialogs.messages[0].title == "Information" &&
           dialogs.messages[0].text == kCantConnectMessage;
  }

  platform::HeadlessHttp http;
  platform::HeadlessDialogs dialogs;
};

TEST_F(ScoreSubmissionTest, WithoutAnOkReplyThePlayerIsToldAndNothingIsSent) {
  struct Case {
    const char* body;  // nullptr: unreachable
    bool fail;
  } cases[] = {{nullptr, false}, {"", false}, {"ok|1|0|0|P|", false},
               {"ERROR", false}, {"", true},  {"Not Found", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body != nullptr ? c.body : "(unreachable)");
    // Each case starts with no requests, no replies and no messages left over.
    http = {};
    dialogs = {};
    if (c.body != nullptr) ReplyToVersion(c.body, c.fail);
    Submit();
    EXPECT_TRUE(Told());
    // Only the version query goes out; no record is sent.
    EXPECT_EQ(http.requests, (std::vector<std::string>{VersionQueryAddress(kHost)}));
  }
}

TEST_F(ScoreSubmissionTest, TheRecordCarriesTheFifthFieldAndThePiecesInOrder) {
  // The fifth field of the reply becomes the record's p value.
  ReplyToVersion("OK|1|0|0|K3RWZ8MHTQ5BX|");
  Submit("ACE", 1234, "NORWAY");
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(SentRecord(), "type=0|name=ACE|score=1234|key=Q|p=K3RWZ8MHTQ5BX|add=NORWAY|z=000");
}

TEST_F(ScoreSubmissionTest, AnOkBodyCutShortStillCountsAndTheSendingsFailureIsSilent) {
  // The version reply broke off after "OK": the body that arrived decides.
  ReplyToVersion("OK", true);
  // The submission itself fails, yet no message reaches the player.
  http.replies[SubmissionAddress(kHost, "")] = {"", true};
  Submit("", 0, "");
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(SentRecord(), "type=0|name=|score=0|key=Q|p=|add=|z=000");
}

TEST_F(ScoreSubmissionTest, TheRaceGoesUpAfterTheRecordOnlyWhenThereIsAPAndARecording) {
  const std::string race = "seed 7\ncar 2\n0 states 1\n90 end\n";
  struct Case {
    const char* versionReply;
    std::string_view recording;
    bool uploaded;
  } cases[] = {
      {"OK|1|0|0|K3R/Z&8=|", race, true},  // p escaped into the address
      {"OK|1|0|0||", race, false},         // no p: nothing to tie the race to
      {"OK|1|0|0|K3RWZ8|", "", false},     // no recording (over the cap, or none)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versionReply);
    http = {};
    dialogs = {};
    ReplyToVersion(c.versionReply);
    // Neither a refusing server nor a missing one is the player's concern.
    http.replies["http://scores.test:8642/cgi/replay.pl"] = {"400 no such p", true};
    Submit("ACE", 1234, "NORWAY", c.recording);
    EXPECT_TRUE(dialogs.messages.empty());
    // Version query and record come first; the recording is posted as a third request only when
    // uploaded.
    ASSERT_EQ(http.requests.size(), c.uploaded ? 3u : 2u);
    if (!c.uploaded) {
      EXPECT_TRUE(http.posts.empty());
      continue;
    }
    ASSERT_EQ(http.posts.size(), 1u);
    // p is escaped for the address: "/" becomes %2F, "&" becomes %26 and "=" becomes %3D.
    EXPECT_EQ(http.posts[0].url, "http://scores.test:8642/cgi/replay.pl?p=K3R%2FZ%268%3D");
    EXPECT_EQ(http.posts[0].contentType, "text/plain");
    EXPECT_EQ(http.posts[0].body, race);
  }
}

}  // namespace
}  // namespace brakkon::records
