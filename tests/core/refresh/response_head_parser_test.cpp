/*
 * Runs one table of HTTP response heads through the parser in a single piece, then byte by byte,
 * and finally through the plain model of the rules. In each of the three, the result is compared
 * first, and a row that is not expected to complete ends there. For a complete head, the length
 * taken and the values read must also match, so bytes of the body that arrive along with the head
 * are left for the caller.
 */
#include "core/refresh/response_head_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/response_rules_model.h"

namespace quorvel {
namespace {

using Result = ResponseHeadParser::Result;

// Rows fill these fields by position, so their order matters. The defaults describe a head that
// yields nothing: a status of -1 stands for one that could not be read as a number, and nullopt
// for a header that did not come.
struct HeadCase {
  std::string name;
  std::string head;  // what the server sends as its head (complete or not)
  Result result;
  std::string after = {};  // bytes that follow the head and are not part of it
  std::string status_line = {};
  int status = -1;
  bool has_location = false;
  std::optional<std::string> content_length = std::nullopt;
  std::optional<std::string> transfer_encoding = std::nullopt;
};

// A row is named in the test's name and in what the log prints of it, not shown as its bytes.
void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.name; }

// Builds a header line of exactly `length` bytes, line end not counted: the name, colon and blank
// take 10, so LineOf(16384) holds 16374 letters. A length below 10 would wrap around, as
// std::size_t is unsigned.
std::string LineOf(std::size_t length) { return "X-Filler: " + std::string(length - 10, 'a'); }

// The limit rows sit on both sides of 16384 bytes without the line end: 16384 completes, 16385
// fails. The unended line of 40000 bytes must fail as too long and not ask for more.
std::vector<HeadCase> HeadCases() {
  return {
      {"status_and_length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", Result::kComplete, "hello",
       "HTTP/1.1 200 OK", 200, false, "5"},
      {"lines_ended_by_lf_alone", "HTTP/1.0 404 Not Found\nContent-Length: 3\n\n", Result::kComplete, "abc",
       "HTTP/1.0 404 Not Found", 404, false, "3"},
      {"names_without_regard_to_case",
       "HTTP/1.1 200 OK\r\ncontent-LENGTH:  7 \r\ntransfer-encoding: Chunked\r\nLOCATION: /x\r\n\r\n",
       Result::kComplete, "", "HTTP/1.1 200 OK", 200, true, "7", "Chunked"},
      {"empty_location_is_no_location", "HTTP/1.1 200 OK\r\nLocation: \r\n\r\n", Result::kComplete, "",
       "HTTP/1.1 200 OK", 200, false},
      {"first_length_counts", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 9\r\n\r\n",
       Result::kComplete, "abcd", "HTTP/1.1 200 OK", 200, false, "4"},
      {"line_without_colon_is_passed_over", "HTTP/1.1 200 OK\r\ngarbage\r\nContent-Length: 2\r\n\r\n",
       Result::kComplete, "", "HTTP/1.1 200 OK", 200, false, "2"},
      {"status_after_a_run_of_blanks", "HTTP/1.1   301 Moved\r\n\r\n", Result::kComplete, "",
       "HTTP/1.1   301 Moved", 301},
      {"status_word_not_a_number", "HTTP/1.1 2OO OK\r\n\r\n", Result::kComplete, "", "HTTP/1.1 2OO OK", -1},
      {"status_line_without_code", "HTTP/1.1\r\n\r\n", Result::kComplete, "", "HTTP/1.1", -1},
      {"status_beyond_an_integer", "HTTP/1.1 99999999999 Big\r\n\r\n", Result::kComplete, "",
       "HTTP/1.1 99999999999 Big", -1},
      {"empty_first_line_ends_the_head", "\r\n", Result::kComplete, "HTTP/1.1 200 OK\r\n\r\n", "", -1},
      {"line_at_the_limit", "HTTP/1.1 200 OK\r\n" + LineOf(16384) + "\r\n\r\n", Result::kComplete, "x",
       "HTTP/1.1 200 OK", 200},
      {"line_one_past_the_limit", "HTTP/1.1 200 OK\r\n" + LineOf(16385) + "\r\n\r\n", Result::kLineTooLong},
      {"status_line_past_the_limit", "HTTP/1.1 200 " + std::string(16384, 'K') + "\r\n\r\n",
       Result::kLineTooLong},
      {"endless_line_fails_before_its_end", "HTTP/1.1 200 OK\r\n" + LineOf(40000), Result::kLineTooLong},
      {"head_not_yet_ended", "HTTP/1.1 200 OK\r\nContent-Le", Result::kNeedMore},
  };
}

class ResponseHeadParserTest : public ::testing::TestWithParam<HeadCase> {};

// Compares the parsed values with the row. Call it after kComplete; rows with another result leave
// these columns at their defaults.
void ExpectHead(const HeadCase& expected, const ResponseHeadParser& parser) {
  const ResponseHead& head = parser.head();
  EXPECT_EQ(head.status_line, expected.status_line);
  EXPECT_EQ(head.status, expected.status);
  EXPECT_EQ(head.has_location, expected.has_location);
  EXPECT_EQ(head.content_length, expected.content_length);
  EXPECT_EQ(head.transfer_encoding, expected.transfer_encoding);
}

TEST_P(ResponseHeadParserTest, WholeInput) {
  const HeadCase& c = GetParam();
  ResponseHeadParser parser;
  const ResponseHeadParser::Step step = parser.Feed(c.head + c.after);
  ASSERT_EQ(step.result, c.result);
  if (c.result != Result::kComplete) return;
  // In "status_and_length" the head has 38 bytes and "hello" follows, so 38 of the 43 bytes fed
  // must be reported as used.
  EXPECT_EQ(step.used, c.head.size());
  ExpectHead(c, parser);
}

// A socket may deliver the head in any pieces; one byte at a time is the hardest.
TEST_P(ResponseHeadParserTest, OneByteAtATime) {
  const HeadCase& c = GetParam();
  ResponseHeadParser parser;
  std::size_t used = 0;
  Result result = Result::kNeedMore;
  const std::string bytes = c.head + c.after;
  // Stops at the first result other than kNeedMore, so nothing is fed to a parser that has
  // finished or failed. A head that has not ended runs through all its bytes and keeps kNeedMore.
  for (std::size_t i = 0; i < bytes.size() && result == Result::kNeedMore; ++i) {
    const ResponseHeadParser::Step step = parser.Feed(std::string_view(bytes).substr(i, 1));
    used += step.used;
    result = step.result;
  }
  ASSERT_EQ(result, c.result);
  if (c.result != Result::kComplete) return;
  // Each step reports its own share, so the sum must come to the head's length, just as with one
  // piece.
  EXPECT_EQ(used, c.head.size());
  ExpectHead(c, parser);
}

// The fuzz targets judge by the plain model of the rules: it must read each row the same.
TEST_P(ResponseHeadParserTest, TheModelOfTheRulesAgrees) {
  const HeadCase& c = GetParam();
  const test_support::ModelHead model = test_support::ModelReadHead(c.head + c.after);
  // The model has an enum of its own; whatever is neither complete nor too long is taken as
  // kNeedMore.
  const test_support::ModelHeadEnd end = c.result == Result::kComplete ? test_support::ModelHeadEnd::kComplete
                                         : c.result == Result::kLineTooLong
                                             ? test_support::ModelHeadEnd::kLineTooLong
                                             : test_support::ModelHeadEnd::kNeedMore;
  ASSERT_EQ(model.end, end);
  if (c.result != Result::kComplete) return;
  EXPECT_EQ(model.bytes, c.head.size());
  EXPECT_EQ(model.status_line, c.status_line);
  EXPECT_EQ(model.status, c.status);
  EXPECT_EQ(model.has_location, c.has_location);
  EXPECT_EQ(model.content_length, c.content_length);
  EXPECT_EQ(model.transfer_encoding, c.transfer_encoding);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Heads, ResponseHeadParserTest, ::testing::ValuesIn(HeadCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvel
