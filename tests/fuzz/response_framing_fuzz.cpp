// A server's answer through the response-head parser and then the body framer, the way the exchange
// feeds them: in pieces of random size (from a seed in the input's first byte), whole, and a byte at
// a time. The first byte's low bit says whether the server then closes the connection in order.
//
// Holds: each step takes no more than it is offered and makes progress until the framer is done; the
// framer's body is a part of what it was offered; the head ends where the first empty line ends and
// the body is what the framing gives when worked out on the whole answer at once (below); the body is
// complete only when its framing says so (the announced length reached, the last chunk read, or the
// orderly close of a body framed by it); every way of cutting the answer gives the same result.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "core/refresh/body_framer.h"
#include "core/refresh/head_line_reader.h"
#include "core/refresh/response_head_parser.h"
#include "tests/fuzz/fuzz_check.h"

namespace quorvel {
namespace {

struct Result {
  ResponseHeadParser::Result head_result = ResponseHeadParser::Result::kNeedMore;
  std::size_t head_bytes = 0;
  int status = 0;
  bool has_location = false;
  std::optional<std::string> content_length;
  std::optional<std::string> transfer_encoding;
  BodyFraming framing = BodyFraming::kEmpty;
  std::string body;
  bool done = false;
  bool complete = false;
  bool broken = false;

  bool operator==(const Result&) const = default;
};

// Cuts the answer into the pieces a connection delivers.
class Pieces {
 public:
  Pieces(std::string_view answer, std::size_t largest, unsigned seed)
      : rest_(answer), largest_(largest), random_(seed) {}
  bool empty() const { return rest_.empty(); }
  std::string_view Next() {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(1, largest_)(random_);
    const std::string_view piece = rest_.substr(0, size);
    rest_.remove_prefix(piece.size());
    return piece;
  }

 private:
  std::string_view rest_;
  std::size_t largest_;
  std::mt19937 random_;
};

Result Frame(std::string_view answer, bool orderly_close, std::size_t largest_piece, unsigned seed) {
  Result result;
  Pieces pieces(answer, largest_piece, seed);
  ResponseHeadParser parser;
  std::string_view piece;
  while (result.head_result == ResponseHeadParser::Result::kNeedMore && !pieces.empty()) {
    piece = pieces.Next();
    const ResponseHeadParser::Step step = parser.Feed(piece);
    FUZZ_CHECK(step.used <= piece.size());
    FUZZ_CHECK(step.used == piece.size() || step.result != ResponseHeadParser::Result::kNeedMore);
    result.head_bytes += step.used;
    result.head_result = step.result;
    piece.remove_prefix(step.used);
  }
  if (result.head_result != ResponseHeadParser::Result::kComplete) return result;
  const ResponseHead& head = parser.head();
  result.status = head.status;
  result.has_location = head.has_location;
  result.content_length = head.content_length;
  result.transfer_encoding = head.transfer_encoding;
  const FramingChoice choice = ChooseFraming(head);
  result.framing = choice.framing;

  BodyFramer framer(choice);
  for (;;) {
    while (!piece.empty() && !framer.Done()) {
      const BodyFramer::Step step = framer.Next(piece);
      FUZZ_CHECK(step.used > 0 && step.used <= piece.size());
      // The body is handed back in place, from the front of what was taken.
      FUZZ_CHECK(step.body.empty() || (step.body.data() == piece.data() && step.body.size() <= step.used));
      FUZZ_CHECK(step.body.empty() || step.body.size() == step.used);
      result.body.append(step.body);
      piece.remove_prefix(step.used);
    }
    if (framer.Done() || pieces.empty()) break;
    piece = pieces.Next();
  }
  if (!framer.Done() && orderly_close) framer.OnOrderlyClose();
  result.done = framer.Done();
  result.complete = framer.Complete();
  result.broken = framer.Broken();
  // A chunked body is whole once its last chunk is read, before the line that ends the answer.
  FUZZ_CHECK(!result.complete || result.done || result.framing == BodyFraming::kChunked);
  FUZZ_CHECK(!(result.complete && result.broken));
  return result;
}

// ---- The same answer worked out at once, from the whole text. ----

// The line at `at` up to its LF, without the LF and a CR before it; nothing when the text ends first.
// A line longer than the limit is reported as soon as the text shows it.
enum class LineEnd { kLine, kNeedMore, kTooLong };
LineEnd LineAt(std::string_view text, std::size_t& at, std::string_view& line) {
  const std::size_t lf = text.find('\n', at);
  if (lf == std::string_view::npos) {
    return text.size() - at > kMaxHeadLineBytes + 1 ? LineEnd::kTooLong : LineEnd::kNeedMore;
  }
  line = text.substr(at, lf - at);
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() > kMaxHeadLineBytes) return LineEnd::kTooLong;
  at = lf + 1;
  return LineEnd::kLine;
}

// Where the head ends (just after the first empty line), or nothing.
std::optional<std::size_t> HeadEnd(std::string_view answer) {
  std::size_t at = 0;
  std::string_view line;
  while (LineAt(answer, at, line) == LineEnd::kLine) {
    if (line.empty()) return at;
  }
  return std::nullopt;
}

// The chunk size: the hexadecimal digits before the first blank, tab or ";", 0 when they are not one
// number of at most 64 bits.
std::uint64_t ChunkSize(std::string_view line) {
  line = line.substr(0, line.find_first_of(" \t;"));
  if (line.empty() || line.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return 0;
  line.remove_prefix(std::min(line.size(), line.find_first_not_of('0')));
  if (line.size() > 16) return 0;
  std::uint64_t size = 0;
  std::from_chars(line.data(), line.data() + line.size(), size, 16);
  return size;
}

void ExpectChunkedBody(std::string_view rest, const Result& got) {
  std::string body;
  bool complete = false;
  bool broken = false;
  std::size_t at = 0;
  std::string_view line;
  for (;;) {
    const LineEnd size_line = LineAt(rest, at, line);
    broken = size_line == LineEnd::kTooLong;
    if (size_line != LineEnd::kLine) break;
    const std::uint64_t size = ChunkSize(line);
    if (size == 0) {
      complete = true;
      break;
    }
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(size, rest.size() - at));
    body.append(rest.substr(at, taken));
    at += taken;
    if (taken < size) break;
    const LineEnd data_end = LineAt(rest, at, line);
    broken = data_end == LineEnd::kTooLong;
    if (data_end != LineEnd::kLine) break;
  }
  FUZZ_CHECK(got.body == body);
  FUZZ_CHECK(got.complete == complete);
  FUZZ_CHECK(got.broken == broken);
}

void ExpectAsWorkedOut(std::string_view answer, bool orderly_close, const Result& got) {
  const std::optional<std::size_t> head_end = HeadEnd(answer);
  FUZZ_CHECK(head_end.has_value() == (got.head_result == ResponseHeadParser::Result::kComplete));
  if (!head_end) return;
  FUZZ_CHECK(got.head_bytes == *head_end);
  const std::string_view rest = answer.substr(*head_end);
  FUZZ_CHECK(got.body.size() <= rest.size());
  switch (got.framing) {
    case BodyFraming::kContentLength: {
      const std::uint64_t length = std::stoull(*got.content_length);
      FUZZ_CHECK(length >= 1);
      FUZZ_CHECK(got.body ==
                 rest.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(length, rest.size()))));
      FUZZ_CHECK(got.complete == (rest.size() >= length));
      break;
    }
    case BodyFraming::kChunked:
      FUZZ_CHECK(got.transfer_encoding.has_value());
      ExpectChunkedBody(rest, got);
      break;
    case BodyFraming::kUntilClose:
      FUZZ_CHECK(got.body == rest);
      FUZZ_CHECK(got.complete == orderly_close);
      break;
    case BodyFraming::kEmpty:
      FUZZ_CHECK(got.body.empty() && got.complete);
      break;
  }
}

}  // namespace
}  // namespace quorvel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quorvel;
  if (size < 1) return 0;
  const bool orderly_close = (data[0] & 1) != 0;
  const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Result whole = Frame(answer, orderly_close, answer.size() + 1, 0);
  ExpectAsWorkedOut(answer, orderly_close, whole);
  FUZZ_CHECK(Frame(answer, orderly_close, 1, 0) == whole);
  FUZZ_CHECK(Frame(answer, orderly_close, 1 + data[0] % 97, data[0]) == whole);
  return 0;
}
