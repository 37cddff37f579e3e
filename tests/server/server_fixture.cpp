// The helpers behind server_fixture.h.
#include "server/server_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "build_paths.h"
#include "records/recording_header.h"

namespace brakkon::server::testing {

TempFolder::TempFolder() {
  // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer, which the
  // string's data() provides.
  std::string pattern = (std::filesystem::path(::testing::TempDir()) / "scored-XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  // A failure throws, so no test runs with an empty folder path.
  if (made == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = made;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload of remove_all does not throw, so a failed removal is ignored in the
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

RaceChecks ChildRaceChecks(VerifySettings settings) {
  const std::string program = BRAKKON_SCORED_PATH;
  const std::string data = BRAKKON_BUILD_DIR;
  RaceChecks checks;
  // Program and data paths are captured by value, so the function stays usable after
  // ChildRaceChecks returns.
  checks.play = [program, data](const std::string& recording, const CheckLimits& limits) {
    return PlayInChild(program, data, recording, limits);
  };
  // The fingerprint is taken from the same folder the child plays with, so a recording whose
  // header names this data is played rather than refuted.
  checks.fingerprint = records::RaceDataFingerprint(data);
  checks.settings = settings;
  return checks;
}

// The initializers depend on each other in the order written: the store needs the folder, the
// service needs the store, and port_ comes from Bind on port 0, where the system picks a free port
// before the thread runs and the client connects.
LiveServer::LiveServer(TicketLimits limits, HttpSettings settings, std::optional<RaceChecks> checks)
    : store_((folder_.Path() / "scores.db").string(), limits),
      service_(store_, clock_.AsClock()),
      // Set on the service before the server runs: neither setting may change while it serves.
      verifier_([&]() -> std::unique_ptr<RaceVerifier> {
        // Without checks, the pointer stays null and the service gets no verifier.
        if (!checks) return nullptr;
        // Verifier lines go into the same log_ as the server's, under the same mutex, so
        // CheckLines sees them.
        auto verifier =
            std::make_unique<RaceVerifier>(store_, checks->play, checks->fingerprint,
                                           checks->settings, [this](const std::string& line) {
                                             std::lock_guard lock(logMutex_);
                                             log_.push_back(line);
                                           });
        // The service is given only the raw pointer; verifier_ owns the object.
        service_.SetVerifier(verifier.get());
        service_.SetVerifiedOnly(checks->verifiedOnly);
        return verifier;
      }()),
      server_(
          service_, clock_.AsClock(),
          [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
          },
          settings),
      port_(server_.Bind("127.0.0.1", 0)),
      thread_([this] { server_.Run(); }),
      client_("127.0.0.1", port_) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // This waits up to 5 s for the server to report running; after the deadline the constructor
  // returns anyway.
  while (!server_.IsRunning() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  client_.set_connection_timeout(std::chrono::seconds(5));
  client_.set_read_timeout(std::chrono::seconds(5));
}

LiveServer::~LiveServer() {
  // Stop is called first so that Run's thread can end and the join returns.
  server_.Stop();
  thread_.join();
}

std::string LiveServer::IssueP() {
  const httplib::Result reply = client_.Get("/cgi/version.pl?version&prg=Brakkon");
  // A failure is recorded with ADD_FAILURE and an empty p is returned, so the test goes on and
  // fails where that p is used.
  if (!reply || reply->status != 200 || !records::VersionReplyOk(reply->body)) {
    ADD_FAILURE() << "version query failed";
    return {};
  }
  return records::VersionReplyP(reply->body);
}

httplib::Result LiveServer::Submit(std::string_view inf) {
  return client_.Get(kSubmitPath + std::string(inf));
}

httplib::Result LiveServer::SubmitResult(std::string_view name, std::int32_t score,
                                         std::string_view country) {
  // IssueP runs first, so each submission uses a fresh p.
  return Submit(EncodedResult(name, score, IssueP(), country));
}

std::string LiveServer::TablePage() {
  const httplib::Result reply = client_.Get(kTablePath);
  if (!reply || reply->status != 200) {
    ADD_FAILURE() << "table page failed";
    return {};
  }
  return reply->body;
}

std::vector<std::string> LiveServer::LogLines(std::size_t atLeast) {
  // This waits until there are at least atLeast lines or 5 s have passed, then returns a copy made
  // under the lock; with 0 it returns at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    {
      std::lock_guard lock(logMutex_);
      if (log_.size() >= atLeast || std::chrono::steady_clock::now() >= deadline) return log_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

namespace {

// Every reply of the server carries a Content-Length.
bool ReplyIsWhole(const std::string& reply) {
  // A reply counts as whole once its header block has ended, a Content-Length header sits before
  // that end, and the body has reached that length: headers ending at offset 100 with length 5
  // need 109 bytes.
  const std::size_t headersEnd = reply.find("\r\n\r\n");
  if (headersEnd == std::string::npos) return false;
  const std::string lengthHeader = "\r\nContent-Length: ";
  const std::size_t length = reply.find(lengthHeader);
  if (length == std::string::npos || length > headersEnd) return false;
  // stoul reads the digits and stops at the CR after them.
  const std::size_t bodyBytes = std::stoul(reply.substr(length + lengthHeader.size()));
  return reply.size() >= headersEnd + 4 + bodyBytes;
}

}  // namespace

RawExchange SendRaw(int port, std::string_view bytes, int waitSeconds, bool untilClosed) {
  RawExchange exchange;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    throw std::runtime_error("connect failed");
  }
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a send on a closed connection return an error instead of raising SIGPIPE.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close early on a request it refuses
    sent += static_cast<std::size_t>(n);
  }
  // waitSeconds bounds the whole read phase, not each recv.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{fd, POLLIN, 0};
    // The poll timeout is the time left; a timeout or a poll error ends reading without setting
    // closed.
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // A recv of 0 means the peer closed the connection; an error is treated the same way.
    if (n <= 0) {
      exchange.closed = true;
      break;
    }
    exchange.reply.append(buffer, static_cast<std::size_t>(n));
    // With untilClosed, reading goes on past a whole reply until the peer closes or the deadline
    // passes.
    if (!untilClosed && ReplyIsWhole(exchange.reply)) break;
  }
  close(fd);
  return exchange;
}

}  // namespace brakkon::server::testing
