// The score server's answers: issuing p, judging submissions, serving the pages.
#include "server/score_service.h"

#include <fmt/format.h>
#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <system_error>

#include "records/replay_script.h"
#include "records/score_codec.h"
#include "server/html_pages.h"
#include "server/race_verifier.h"
#include "server/submission_record.h"

namespace brakkon::server {
namespace {

// Answers the score server's requests on top of ScoreStore. A version query hands out a fresh
// random ticket p, and Submit stores a score claimed with that ticket. UploadRace attaches a race
// recording to the record stored with the same p and queues it on the RaceVerifier, and
// DownloadRace returns a race once it is verified. Refusals are plain-text replies with their
// status code. The table page is cached as a shared string together with the store's table
// generation, and RefreshTable rebuilds it when that generation no longer matches.
constexpr std::size_t kTicketBytes = 10;  // 80 random bits, 16 code characters
constexpr std::int64_t kRateWindowSeconds = 60;
constexpr std::size_t kMaxRateAddresses = 100'000;

// From the kernel's CSPRNG: a guessable p would let anyone skip the version query.
std::string FreshTicket() {
  std::string bytes(kTicketBytes, '\0');
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked, so it is called until all ten are filled; an
  // interrupted call is retried, and any other error throws.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
  return records::EncodeRecord(bytes);
}

Reply Refuse(std::string reason) {
  // Status 400; the reason gets a trailing newline, like the other plain-text answers.
  return Reply{400, std::string(kPlainText), std::move(reason) + "\n", 0, {}};
}

std::string ClaimRefusal(ClaimResult result) {
  switch (result) {
    case ClaimResult::kUnknownTicket:
      return "p was not issued by this server, or has expired";
    case ClaimResult::kUsedTicket:
      return "p has already been used";
    case ClaimResult::kStaleTicket:
      return fmt::format("p is older than {} minutes", kTicketLifetimeSeconds / 60);
    case ClaimResult::kOtherAddress:
      return "p was issued to another address";
    // kStored is not a refusal, so it falls through to the general text.
    case ClaimResult::kStored:
      break;
  }
  return "p was refused";
}

std::string AttachRefusal(AttachResult result) {
  switch (result) {
    case AttachResult::kUnknownRecord:
      return "no record was accepted with this p";
    case AttachResult::kOtherAddress:
      return "the record with this p came from another address";
    case AttachResult::kStaleRecord:
      return fmt::format("the record with this p is older than {} minutes",
                         kTicketLifetimeSeconds / 60);
    case AttachResult::kAlreadyAttached:
      return "the record with this p has its race already";
    case AttachResult::kAttached:
      break;
  }
  return "p was refused";
}

}  // namespace

// Whole seconds since the Unix epoch, truncated.
std::int64_t SystemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

ScoreService::ScoreService(ScoreStore& store, Clock clock)
    : store_(store),
      clock_(std::move(clock)),
      submissions_(kSubmissionsPerMinute, kRateWindowSeconds, kMaxRateAddresses),
      homePage_(RenderHomePage()) {
  // Builds the table page at once, so tablePage_ is set before TablePage first dereferences it.
  RefreshTable(store_.Backend().TableGeneration());
}

Reply ScoreService::VersionQuery(const std::string& address) {
  const std::int64_t now = clock_();
  const std::string ticket = FreshTicket();
  // The new ticket is stored with the address, the issue time and the cutoff of now minus the
  // ticket lifetime.
  store_.AddTicket(ticket, address, now, now - kTicketLifetimeSeconds);
  return Reply{200, std::string(kPlainText), "OK|1|0|0|" + ticket + "|", 0, {}};
}

Reply ScoreService::Submit(const std::string& address, std::optional<std::string_view> inf) {
  const std::int64_t now = clock_();
  StoreBackend& backend = store_.Backend();
  // Bans are checked first, then the rate, then the input, so a banned or busy address is answered
  // without its data being read, and a malformed submission has already passed the rate check.
  if (const std::optional<std::string> reason = backend.BanReason(address)) {
    return Reply{403,
                 std::string(kPlainText),
                 fmt::format("this address may not submit results: {}\n", *reason),
                 0,
                 {}};
  }
  // A shared backend keeps the count in the store; otherwise the in-process limiter does.
  const bool allowed =
      backend.Shared()
          ? backend.AllowSubmission(address, now, kSubmissionsPerMinute, kRateWindowSeconds)
          : submissions_.Allow(address, now);
  if (!allowed) {
    return Reply{
        429,
        std::string(kPlainText),
        fmt::format("more than {} submissions a minute from this address\n", kSubmissionsPerMinute),
        kRateWindowSeconds,
        {}};
  }
  if (!inf) return Refuse("the request needs exactly one inf parameter");
  auto read = ReadSubmission(*inf);
  if (const Refusal* refusal = std::get_if<Refusal>(&read)) return Refuse(refusal->reason);
  const SubmissionRecord& record = std::get<SubmissionRecord>(read);
  // The ticket must be newer than now minus its lifetime; any result but kStored is refused with
  // its own reason.
  const ClaimResult result = store_.StoreScore(record.p, address, now - kTicketLifetimeSeconds,
                                               {record.name, record.score, record.country, now});
  if (result != ClaimResult::kStored) return Refuse(ClaimRefusal(result));
  // A stored score may change the table, so the page is refreshed before the answer is sent.
  RefreshTable(backend.TableGeneration());
  return Reply{200, std::string(kPlainText), "OK\n", 0, {}};
}

Reply ScoreService::UploadRace(const std::string& address, std::optional<std::string_view> p,
                               std::string_view recording) {
  if (verifier_ == nullptr) {
    return Reply{501,
                 std::string(kPlainText),
                 "this server does not check races: it was started without --data\n",
                 0,
                 {}};
  }
  if (!p || p->empty()) return Refuse("the request needs exactly one p parameter");
  if (recording.empty()) return Refuse("the request holds no race recording");
  if (recording.size() > kMaxRaceBytes) {
    return Reply{413,
                 std::string(kPlainText),
                 fmt::format("a race recording may hold at most {} bytes\n", kMaxRaceBytes),
                 0,
                 {}};
  }
  // Read here, so that what is no recording at all is answered at once and never stored.
  try {
    // Parsing here rejects a non-recording before a queue place is taken or anything is attached.
    replay::ParseReplayScript(recording, "the race");
  } catch (const replay::ReplayScriptError& error) {
    return Refuse(fmt::format("not a race recording: {}", error.what()));
  }
  // The place is held before AttachRace, so a full queue refuses the upload before it is attached
  // to the record; 60 is the retry hint in seconds.
  if (!verifier_->Reserve()) {
    return Reply{503,
                 std::string(kPlainText),
                 "too many races are waiting for their check; try again later\n",
                 60,
                 {}};
  }
  AttachOutcome attached;
  try {
    attached =
        store_.Backend().AttachRace(*p, address, clock_() - kTicketLifetimeSeconds, recording);
  } catch (...) {
    // Every path that does not submit gives the place back; a leaked place would shrink the queue
    // for good and keep WaitIdle from returning.
    verifier_->Release();
    throw;
  }
  if (attached.result != AttachResult::kAttached) {
    verifier_->Release();
    return Refuse(AttachRefusal(attached.result));
  }
  // The job owns a copy of the recording, because the view passed in is not kept.
  verifier_->Submit(RaceJob{attached.recordId, attached.score, std::string(recording)});
  return Reply{202, std::string(kPlainText), "accepted: the race will be checked\n", 0, {}};
}

Reply ScoreService::DownloadRace(std::optional<std::string_view> id) {
  std::int64_t number = 0;
  const std::string_view text = id.value_or("");
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Only a whole positive decimal is an id: "42" passes, while "", "4x", "0" and "-3" fail.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number <= 0) {
    return Refuse("the request needs one id, a record's number");
  }
  std::optional<std::string> race = store_.Backend().VerifiedRace(number);
  if (!race) {
    return Reply{404, std::string(kPlainText), "no verified race has this id\n", 0, {}};
  }
  // The last field names the download, as in "brakkon-race-42.txt".
  return Reply{200, std::string(kPlainText), std::move(*race), 0,
               fmt::format("brakkon-race-{}.txt", number)};
}

void ScoreService::SetVerifiedOnly(bool verifiedOnly) {
  verifiedOnly_ = verifiedOnly;
  tableGeneration_ = -1;  // the next page is built anew
}

Reply ScoreService::TablePage() {
  const std::int64_t generation = store_.Backend().TableGeneration();
  // The generation is compared here without a lock; RefreshTable compares it again under
  // refreshMutex_.
  if (generation != tableGeneration_) RefreshTable(generation);
  std::shared_ptr<const std::string> page;
  {
    std::lock_guard lock(tableMutex_);
    // Only the pointer is copied under the lock; holding the shared_ptr keeps this page alive
    // while it is copied into the reply, even if a refresh replaces it.
    page = tablePage_;
  }
  return Reply{200, std::string(kHtml), *page, 0, {}};
}

Reply ScoreService::HomePage() const {
  return Reply{200, std::string(kHtml), homePage_, 0, {}};
}

void ScoreService::RefreshTable(std::int64_t generation) {
  // refreshMutex_ lets one rebuild run at a time; a caller that waited finds the generation
  // already current and returns.
  std::lock_guard refresh(refreshMutex_);
  // Read before the rows: a change in between makes the next request rebuild again, never
  // leaves a stale table looking fresh.
  if (generation == tableGeneration_ && tablePage_) return;
  // Rendered before tableMutex_ is taken, so page readers wait only for the pointer swap.
  auto page = std::make_shared<const std::string>(
      RenderTablePage(store_.BestScores(kTableLength, verifiedOnly_), verifiedOnly_));
  std::lock_guard lock(tableMutex_);
  tablePage_ = std::move(page);
  tableGeneration_ = generation;
}

}  // namespace brakkon::server
