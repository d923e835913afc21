// The whole exchange of a refresh against a server that sends the input's bytes, with no socket: the
// stream hands them out in pieces of random size (from a seed in the input's first byte), then ends the
// way the first byte's low two bits say (an orderly close, a reset, a wait that runs out, a failure).
//
// Holds: the request goes out once, unchanged; only body bytes of an accepted answer are stored, never
// more than were offered, in blocks of at most kBodyBlockBytes, and the report counts exactly what was
// stored; a body framed by the close of the connection is complete only after an orderly close; the
// outcome, the report and the stored bytes are the same however the bytes are cut into pieces.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "core/refresh/byte_stream.h"
#include "core/refresh/list_exchange.h"
#include "tests/fuzz/fuzz_check.h"

namespace quorvel {
namespace {

constexpr std::string_view kRequest = "GET /sf_html/Website_sffb.txt HTTP/1.1\r\nHost: h\r\n\r\n";

class PieceStream final : public ByteStream {
 public:
  PieceStream(std::string_view bytes, ReceiveStatus end, std::size_t largest, unsigned seed)
      : rest_(bytes), end_(end), largest_(largest), random_(seed) {}

  int Send(std::string_view bytes, std::chrono::milliseconds) override {
    sent_.append(bytes);
    return 0;
  }

  Received Receive(std::span<char> buffer, std::chrono::milliseconds) override {
    if (rest_.empty()) {
      ++receives_after_end_;
      // A real connection gives nothing more after a close or a failure; asking on and on would hang.
      FUZZ_CHECK(receives_after_end_ <= 1);
      return {end_, 0,
              end_ == ReceiveStatus::kReset ? ECONNRESET : (end_ == ReceiveStatus::kFailed ? EIO : 0)};
    }
    const std::size_t size = std::min(
        {std::uniform_int_distribution<std::size_t>(1, largest_)(random_), buffer.size(), rest_.size()});
    std::copy_n(rest_.data(), size, buffer.data());
    rest_.remove_prefix(size);
    return {ReceiveStatus::kData, size, 0};
  }

  const std::string& sent() const { return sent_; }

 private:
  std::string_view rest_;
  ReceiveStatus end_;
  std::size_t largest_;
  std::mt19937 random_;
  std::string sent_;
  int receives_after_end_ = 0;
};

class StoringSink final : public BodySink {
 public:
  int Write(std::string_view bytes) override {
    FUZZ_CHECK(!bytes.empty() && bytes.size() <= kBodyBlockBytes);
    stored.append(bytes);
    return 0;
  }
  std::string stored;
};

struct Run {
  RefreshReport report;
  std::string stored;
};

Run Exchange(std::string_view answer, ReceiveStatus end, std::size_t largest, unsigned seed) {
  PieceStream stream(answer, end, largest, seed);
  StoringSink sink;
  Run run{RunListExchange(stream, kRequest, sink, RefreshWaits{}), {}};
  run.stored = std::move(sink.stored);
  FUZZ_CHECK(stream.sent() == kRequest);
  const RefreshReport& report = run.report;
  FUZZ_CHECK(report.bytes == run.stored.size());
  FUZZ_CHECK(report.bytes <= report.body_bytes);
  FUZZ_CHECK(report.body_bytes <= answer.size());
  FUZZ_CHECK(!report.reason.empty());
  if (report.bytes > 0) {
    FUZZ_CHECK(report.status && *report.status >= 200 && *report.status <= 299 && *report.status != 204);
  }
  if (report.outcome == RefreshOutcome::Refused || report.outcome == RefreshOutcome::NoConnection) {
    FUZZ_CHECK(report.bytes == 0);
  }
  // The stored bytes lie in the answer in this order (chunk framing may stand between them).
  std::size_t at = 0;
  for (const char byte : run.stored) {
    at = answer.find(byte, at);
    FUZZ_CHECK(at != std::string_view::npos);
    ++at;
  }
  if (report.outcome == RefreshOutcome::Accepted && report.framing == "until close") {
    FUZZ_CHECK(end == ReceiveStatus::kClosed);
  }
  FUZZ_CHECK(report.outcome != RefreshOutcome::WriteFailed);
  return run;
}

bool SameRun(const Run& a, const Run& b) {
  return a.stored == b.stored && a.report.outcome == b.report.outcome && a.report.status == b.report.status &&
         a.report.status_line == b.report.status_line && a.report.reason == b.report.reason &&
         a.report.framing == b.report.framing && a.report.bytes == b.report.bytes &&
         a.report.body_bytes == b.report.body_bytes;
}

}  // namespace
}  // namespace quorvel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quorvel;
  if (size < 1) return 0;
  constexpr ReceiveStatus kEnds[] = {ReceiveStatus::kClosed, ReceiveStatus::kReset, ReceiveStatus::kTimedOut,
                                     ReceiveStatus::kFailed};
  const ReceiveStatus end = kEnds[data[0] & 3];
  const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Run whole = Exchange(answer, end, answer.size() + 1, 0);
  FUZZ_CHECK(SameRun(Exchange(answer, end, 1, 0), whole));
  FUZZ_CHECK(SameRun(Exchange(answer, end, 1 + data[0] % 131, data[0]), whole));
  return 0;
}
