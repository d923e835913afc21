/*
 * Checks how the framing of an HTTP response body is chosen and how the body is then cut out of
 * the bytes after the head. One table pairs Content-Length and Transfer-Encoding values with the
 * expected framing; a second gives a framing, raw bytes and whether the server closes, with the
 * body, leftovers and end state that must result. The real code and the plain model are both
 * judged against the tables, not against each other, so an error they share still fails a row.
 */
#include "core/refresh/body_framer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/response_rules_model.h"

namespace quorvel {
namespace {

// An absent header is nullopt, not an empty string; the table has rows for both.
ResponseHead HeadWith(std::optional<std::string> content_length,
                      std::optional<std::string> transfer_encoding) {
  ResponseHead head;
  head.status = 200;
  head.content_length = std::move(content_length);
  head.transfer_encoding = std::move(transfer_encoding);
  return head;
}

struct FramingCase {
  std::optional<std::string> content_length;
  std::optional<std::string> transfer_encoding;
  BodyFraming framing;
  std::uint64_t length;
};

TEST(ChooseFramingTest, LengthThenChunkedThenCloseThenEmpty) {
  // Content-Length wins only when it reads as a whole number above zero. With 0 beside chunked the
  // chunks decide, while 0 alone means an empty body. 99999999999999999999 is past the 64-bit
  // maximum, 18446744073709551615, so it counts as unreadable and the body runs until the close.
  const FramingCase cases[] = {
      {"681", std::nullopt, BodyFraming::kContentLength, 681},
      {"5", "chunked", BodyFraming::kContentLength, 5},  // an announced length goes first
      {std::nullopt, "chunked", BodyFraming::kChunked, 0},
      {"0", "chunked", BodyFraming::kChunked, 0},
      {std::nullopt, "gzip, chunked", BodyFraming::kChunked, 0},
      {std::nullopt, "Chunked", BodyFraming::kChunked, 0},  // the coding's name is not case-sensitive
      {std::nullopt, "CHUNKED", BodyFraming::kChunked, 0},
      {std::nullopt, std::nullopt, BodyFraming::kUntilClose, 0},
      {std::nullopt, "identity", BodyFraming::kUntilClose, 0},
      {"", std::nullopt, BodyFraming::kUntilClose, 0},
      {"abc", std::nullopt, BodyFraming::kUntilClose, 0},
      {"12abc", std::nullopt, BodyFraming::kUntilClose, 0},
      {"-5", std::nullopt, BodyFraming::kUntilClose, 0},
      {"99999999999999999999", std::nullopt, BodyFraming::kUntilClose, 0},
      {"0", std::nullopt, BodyFraming::kEmpty, 0},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE("Content-Length " + c.content_length.value_or("(none)") + ", Transfer-Encoding " +
                 c.transfer_encoding.value_or("(none)"));
    const FramingChoice choice = ChooseFraming(HeadWith(c.content_length, c.transfer_encoding));
    EXPECT_EQ(FramingName(choice.framing), FramingName(c.framing));
    EXPECT_EQ(choice.length, c.length);
    // The fuzz targets judge by the plain model of the rules: it must read each row the same.
    const FramingChoice model = test_support::ModelChooseFraming(c.content_length, c.transfer_encoding);
    EXPECT_EQ(FramingName(model.framing), FramingName(c.framing));
    EXPECT_EQ(model.length, c.length);
  }
}

struct BodyCase {
  std::string name;
  FramingChoice framing;
  std::string bytes;   // what follows the head
  bool closes;         // the server closes the connection in order after the bytes
  std::string body;    // what the framer hands on as body
  std::size_t unused;  // bytes at the end of `bytes` that are not the body's
  bool complete;
  bool broken = false;
};

void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.name; }

const FramingChoice kChunked{BodyFraming::kChunked, 0};
const FramingChoice kUntilClose{BodyFraming::kUntilClose, 0};

std::vector<BodyCase> BodyCases() {
  // In the runaway row 20000 digits come with no line end: the framer takes 16386, leaves 3614 and
  // ends broken. In the unreadable size row all 11 bytes are used though none is body, and the
  // body still counts as complete.
  return {
      {"length_then_more", {BodyFraming::kContentLength, 5}, "helloNEXT", false, "hello", 4, true},
      {"length_cut_short", {BodyFraming::kContentLength, 5}, "hel", true, "hel", 0, false},
      {"chunks", kChunked, "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", false, "hello world", 0, true},
      {"chunks_with_lf_lines", kChunked, "5\nhello\n0\n\n", false, "hello", 0, true},
      {"chunk_size_in_upper_case_hex", kChunked, "A\r\n0123456789\r\n0\r\n\r\n", false, "0123456789", 0,
       true},
      {"chunk_size_before_a_blank", kChunked, "5 ext\r\nhello\r\n0\r\n\r\n", false, "hello", 0, true},
      {"chunk_size_before_a_tab", kChunked, "5\text\r\nhello\r\n0\r\n\r\n", false, "hello", 0, true},
      {"chunk_data_holding_crlf", kChunked, "4\r\n\r\n\r\n\r\n0\r\n\r\n", false, "\r\n\r\n", 0, true},
      {"unreadable_size_ends_the_body", kChunked, "zz\r\nhello\r\n", false, "", 0, true},
      {"bytes_after_the_last_line", kChunked, "3\r\nabc\r\n0\r\n\r\nNEXT", false, "abc", 4, true},
      {"last_line_not_yet_come", kChunked, "3\r\nabc\r\n0\r\n", true, "abc", 0, true},
      {"last_chunk_missing", kChunked, "5\r\nhello\r\n", true, "hello", 0, false},
      {"chunk_cut_short", kChunked, "5\r\nhel", true, "hel", 0, false},
      {"runaway_size_line", kChunked, std::string(20000, '1'), false, "", 20000 - 16386, false, true},
      {"until_close", kUntilClose, "every byte\r\n0\r\n", true, "every byte\r\n0\r\n", 0, true},
      {"until_close_never_closed", kUntilClose, "abc", false, "abc", 0, false},
      {"empty", {BodyFraming::kEmpty, 0}, "NEXT", false, "", 4, true},
  };
}

struct Framed {
  std::string body;
  std::size_t used = 0;
};

// Feeds the bytes in pieces of `piece` bytes, as a socket might deliver them.
Framed Frame(BodyFramer& framer, const BodyCase& c, std::size_t piece) {
  Framed framed;
  // Stops once the framer is done, so bytes past the body are not counted as used. `piece` must be
  // above zero, or `start` would not move.
  for (std::size_t start = 0; start < c.bytes.size() && !framer.Done(); start += piece) {
    std::string_view input = std::string_view(c.bytes).substr(start, piece);
    while (!input.empty() && !framer.Done()) {
      const BodyFramer::Step step = framer.Next(input);
      EXPECT_GT(step.used, 0u);
      // A step that takes nothing would repeat for ever on the same input.
      if (step.used == 0) return framed;
      framed.body.append(step.body);
      framed.used += step.used;
      input.remove_prefix(step.used);
    }
  }
  // A body read until the close becomes complete only here, while "hel" of an announced 5 bytes
  // stays incomplete.
  if (c.closes) framer.OnOrderlyClose();
  return framed;
}

class BodyFramerTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyFramerTest, WholeInputAndOneByteAtATime) {
  const BodyCase& c = GetParam();
  // One above the size hands everything over in a single piece. Pieces of one byte split each CR
  // LF, so the framer must keep its state between calls.
  for (const std::size_t piece : {c.bytes.size() + 1, std::size_t{1}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
    BodyFramer framer(c.framing);
    const Framed framed = Frame(framer, c, piece);
    EXPECT_EQ(framed.body, c.body);
    // Size lines and line ends count as used: bytes_after_the_last_line has 17 bytes, 4 of them
    // unused, so 13 are used for a body of 3.
    EXPECT_EQ(framed.used, c.bytes.size() - c.unused);
    EXPECT_EQ(framer.Complete(), c.complete);
    EXPECT_EQ(framer.Broken(), c.broken);
  }
}

// The fuzz targets judge by the plain model of the rules: it must read each row the same.
TEST_P(BodyFramerTest, TheModelOfTheRulesAgrees) {
  const BodyCase& c = GetParam();
  const test_support::ModelBody model = test_support::ModelFrameBody(c.framing, c.bytes, c.closes);
  EXPECT_EQ(model.body, c.body);
  EXPECT_EQ(model.complete, c.complete);
  EXPECT_EQ(model.broken, c.broken);
}

// GoogleTest needs these row names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bodies, BodyFramerTest, ::testing::ValuesIn(BodyCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvel
