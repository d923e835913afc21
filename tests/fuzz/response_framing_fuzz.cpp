// A server's answer through the response-head parser and then the body framer, the way the exchange
// feeds them: in pieces of random size (from a seed in the input's first byte), whole, and a byte at
// a time. The first byte's low bit says whether the server then closes the connection in order.
//
// Holds: each step takes no more than it is offered and makes progress until the framer is done; the
// framer's body is a part of what it was offered; the head, the framing and the body are what the
// plain model of the rules (tests/support/response_rules_model) makes of the whole answer at once: the
// body is complete only when its framing says so (the announced length reached, the last chunk read, or
// the orderly close of a body framed by it); every way of cutting the answer gives the same result.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "core/refresh/body_framer.h"
#include "core/refresh/response_head_parser.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/response_rules_model.h"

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

// What the plain model of the rules makes of the whole answer at once: the head, the framing it
// chooses from the head's values, and the body.
void ExpectAsTheModelSays(std::string_view answer, bool orderly_close, const Result& got) {
  const test_support::ModelHead head = test_support::ModelReadHead(answer);
  switch (head.end) {
    case test_support::ModelHeadEnd::kComplete:
      FUZZ_CHECK(got.head_result == ResponseHeadParser::Result::kComplete);
      break;
    case test_support::ModelHeadEnd::kLineTooLong:
      FUZZ_CHECK(got.head_result == ResponseHeadParser::Result::kLineTooLong);
      return;
    case test_support::ModelHeadEnd::kNeedMore:
      FUZZ_CHECK(got.head_result == ResponseHeadParser::Result::kNeedMore);
      return;
  }
  FUZZ_CHECK(got.head_bytes == head.bytes);
  FUZZ_CHECK(got.status == head.status);
  FUZZ_CHECK(got.has_location == head.has_location);
  FUZZ_CHECK(got.content_length == head.content_length);
  FUZZ_CHECK(got.transfer_encoding == head.transfer_encoding);
  const FramingChoice framing = test_support::ModelChooseFraming(head.content_length, head.transfer_encoding);
  FUZZ_CHECK(got.framing == framing.framing);
  const test_support::ModelBody body =
      test_support::ModelFrameBody(framing, answer.substr(head.bytes), orderly_close);
  FUZZ_CHECK(got.body == body.body);
  FUZZ_CHECK(got.complete == body.complete);
  FUZZ_CHECK(got.broken == body.broken);
}

}  // namespace
}  // namespace quorvel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quorvel;
  if (size < 1) return 0;
  const bool orderly_close = (data[0] & 1) != 0;
  const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Result whole = Frame(answer, orderly_close, answer.size() + 1, 0);
  ExpectAsTheModelSays(answer, orderly_close, whole);
  FUZZ_CHECK(Frame(answer, orderly_close, 1, 0) == whole);
  FUZZ_CHECK(Frame(answer, orderly_close, 1 + data[0] % 97, data[0]) == whole);
  return 0;
}
