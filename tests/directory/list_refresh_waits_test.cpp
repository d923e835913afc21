// Every wait after the connection is open is bounded: a server that falls silent or trickles ends the
// refresh at the limit, without a list file. The reason names the wait that ran out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "directory/list_refresh.h"
#include "directory/program_dir.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using std::chrono::milliseconds;
using test_support::FileExists;
using test_support::ScriptedHttpServer;
using test_support::ServerScript;
using test_support::ServerStep;
using test_support::TempDirectory;

struct WaitCase {
  std::string name;
  ServerScript script;  // the server then holds the connection open, saying nothing more
  RefreshWaits waits;
  RefreshOutcome outcome;
  std::string reason;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

RefreshWaits Waits(int head, int body_piece, int refused_body_piece, int exchange) {
  RefreshWaits waits;
  waits.head = milliseconds(head);
  waits.body_piece = milliseconds(body_piece);
  waits.refused_body_piece = milliseconds(refused_body_piece);
  waits.exchange = milliseconds(exchange);
  return waits;
}

ServerScript Trickle(const std::string& bytes, int pause_ms) {
  ServerScript script;
  for (const char byte : bytes) {
    script.push_back(ServerStep::Send(std::string(1, byte)));
    script.push_back(ServerStep::Pause(milliseconds(pause_ms)));
  }
  return script;
}

ServerScript Then(ServerScript first, const ServerScript& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::vector<WaitCase> WaitCases() {
  const std::string long_head = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";
  return {
      {"silent_after_accepting", {}, Waits(300, 60000, 60000, 60000), RefreshOutcome::Incomplete,
       "no response head within 300 ms"},
      // The head wait bounds the whole head, not each of its pieces.
      {"head_trickling_in", Trickle(long_head, 40), Waits(300, 60000, 60000, 60000), RefreshOutcome::Incomplete,
       "no response head within 300 ms"},
      {"silent_inside_a_body_with_length",
       {ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")},
       Waits(60000, 300, 60000, 60000), RefreshOutcome::Incomplete, "no further piece of the body within 300 ms"},
      // Only an orderly close ends such a body whole; a wait that runs out does not.
      {"silent_inside_a_body_until_close", {ServerStep::Send("HTTP/1.1 200 OK\r\n\r\n0123456789")},
       Waits(60000, 300, 60000, 60000), RefreshOutcome::Incomplete, "no further piece of the body within 300 ms"},
      {"silent_inside_a_chunked_body",
       {ServerStep::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n")},
       Waits(60000, 300, 60000, 60000), RefreshOutcome::Incomplete, "no further piece of the body within 300 ms"},
      {"body_trickling_past_the_whole_limit",
       Then({ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n")}, Trickle(std::string(200, 'x'), 40)),
       Waits(60000, 60000, 60000, 600), RefreshOutcome::Incomplete, "the answer took longer than 600 ms in all"},
      // A refused body is drained with its own short wait; the refusal stands however the drain ends.
      {"refused_body_never_ending", {ServerStep::Send("HTTP/1.1 404 Not Found\r\n\r\n<html>")},
       Waits(60000, 60000, 200, 60000), RefreshOutcome::Refused, "status 404 is refused"},
  };
}

class RefreshWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RefreshWaitTest, EndsAtTheLimitWithoutAFile) {
  const WaitCase& c = GetParam();
  TempDirectory directory;
  ScriptedHttpServer server(c.script);
  const auto started = std::chrono::steady_clock::now();
  const RefreshReport report = RefreshList({"127.0.0.1", server.port(), directory.path(), c.waits}, kListFileName);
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
