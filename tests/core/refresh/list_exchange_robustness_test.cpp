// Whatever bytes a server sends, the exchange ends, stores nothing but body bytes of an accepted answer,
// and reports what it stored. Each answer is damaged at every position with bytes that matter to the
// framing, then played whole and one byte at a time (under the sanitizers this also proves no read or
// write goes astray).
#include <gtest/gtest.h>

#include <string>

#include "core/refresh/list_exchange.h"
#include "tests/support/scripted_stream.h"

namespace quorvel {
namespace {

using test_support::ScriptedStream;
using test_support::ServerStep;

class CountingSink final : public BodySink {
 public:
  int Write(std::string_view bytes) override {
    stored += bytes.size();
    largest_write = std::max(largest_write, bytes.size());
    return 0;
  }
  std::size_t stored = 0;
  std::size_t largest_write = 0;
};

void ExpectSaneExchange(const std::string& answer, std::size_t piece) {
  ScriptedStream stream({ServerStep::Send(answer), ServerStep::Close()}, piece);
  CountingSink sink;
  const RefreshReport report = RunListExchange(stream, "GET / HTTP/1.1\r\n\r\n", sink, RefreshWaits{});
  EXPECT_EQ(report.bytes, sink.stored);
  EXPECT_LE(report.bytes, report.body_bytes);
  EXPECT_LE(sink.largest_write, kBodyBlockBytes);
  if (report.bytes > 0) {
    EXPECT_TRUE(report.status && *report.status >= 200 && *report.status <= 299);
  }
  if (report.outcome == RefreshOutcome::Accepted) {
    EXPECT_FALSE(report.reason.empty());
  }
}

TEST(ListExchangeRobustnessTest, DamagedAnswersAtEveryPosition) {
  const std::string answers[] = {
      "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\nname=url=0=1",
      "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
      "4\r\nname\r\nA\r\n=url=0=1\r\n\r\n0\r\n\r\n",
      "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n<html>404",
      "HTTP/1.1 200 OK\r\n\r\nuntil the close",
  };
  const std::string damages[] = {std::string(1, '\0'), "\r", "\n", "\r\n\r\n", ":", " ", "0", "-", "\xFF"};
  for (const std::string& answer : answers) {
    for (std::size_t at = 0; at <= answer.size(); ++at) {
      for (const std::string& damage : damages) {
        std::string damaged = answer;
        damaged.insert(at, damage);
        SCOPED_TRACE(::testing::PrintToString(damaged));
        ExpectSaneExchange(damaged, damaged.size());
        ExpectSaneExchange(damaged, 1);
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
