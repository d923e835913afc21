// Every wait after the connection is open is bounded: a server that falls silent or trickles ends the
// refresh at the limit, without a list file. The reason names the wait that ran out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/common/program_dir.h"
#include "core/refresh/list_refresh.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/refresh_waits.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using test_support::ChunkedHead;
using test_support::FileExists;
using test_support::LoopbackHttpServer;
using test_support::Send;
using test_support::ServerScript;
using test_support::TempDirectory;
using test_support::Then;
using test_support::Trickle;
using test_support::Waits;

struct WaitCase {
  std::string name;
  ServerScript script;  // the server then holds the connection open, saying nothing more
  RefreshWaits waits;
  RefreshOutcome outcome;
  std::string reason;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
std::vector<WaitCase> WaitCases() {
  using enum RefreshOutcome;
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";
  // One wait short, the others a minute: only the short one can end the refresh.
  const RefreshWaits short_head = Waits({.head = 300, .body_piece = 60000, .refused_body_piece = 60000, .exchange = 60000});
  const RefreshWaits short_piece = Waits({.head = 60000, .body_piece = 300, .refused_body_piece = 60000, .exchange = 60000});
  const RefreshWaits short_whole = Waits({.head = 60000, .body_piece = 60000, .refused_body_piece = 60000, .exchange = 600});
  const RefreshWaits short_drain = Waits({.head = 60000, .body_piece = 60000, .refused_body_piece = 200, .exchange = 60000});
  return {
      {"silent_after_accepting", {}, short_head, Incomplete, "no response head within 300 ms"},
      // The head wait bounds the whole head, not each of its pieces.
      {"head_trickling_in", Trickle(head, 40), short_head, Incomplete, "no response head within 300 ms"},
      {"silent_inside_a_body_with_length",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")},
       short_piece, Incomplete, "no further piece of the body within 300 ms"},
      // Only an orderly close ends such a body whole; a wait that runs out does not.
      {"silent_inside_a_body_until_close", {Send("HTTP/1.1 200 OK\r\n\r\n0123456789")},
       short_piece, Incomplete, "no further piece of the body within 300 ms"},
      {"silent_inside_a_chunked_body",
       {Send(ChunkedHead() + "5\r\nhello\r\n")},
       short_piece, Incomplete, "no further piece of the body within 300 ms"},
      {"body_trickling_past_the_whole_limit",
       Then({Send("HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n")}, Trickle(std::string(200, 'x'), 40)),
       short_whole, Incomplete, "the answer took longer than 600 ms in all"},
      // A refused body is drained with its own short wait; the refusal stands however the drain ends.
      {"refused_body_never_ending", {Send("HTTP/1.1 404 Not Found\r\n\r\n<html>")},
       short_drain, Refused, "status 404 is refused"},
  };
}
// clang-format on

class RefreshWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RefreshWaitTest, EndsAtTheLimitWithoutAFile) {
  const WaitCase& c = GetParam();
  TempDirectory directory;
  LoopbackHttpServer server(c.script);
  const auto started = std::chrono::steady_clock::now();
  const RefreshReport report =
      RefreshList({"127.0.0.1", server.port(), directory.path(), c.waits}, kListFileName);
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(OutcomeName(report.outcome), OutcomeName(c.outcome));
  EXPECT_EQ(report.reason, c.reason);
  EXPECT_FALSE(report.online);
  EXPECT_FALSE(FileExists(directory.path() + std::string(kListFileName)));
  // Loose on purpose: only a wait of the wrong kind (a minute here) could come near this.
  EXPECT_LT(took, std::chrono::seconds(30));
  EXPECT_EQ(server.Finish().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Waits, RefreshWaitTest, ::testing::ValuesIn(WaitCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvel
