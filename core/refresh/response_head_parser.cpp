/*
 * Turns the bytes of a response head, arriving in pieces of any size, into the few facts the
 * refresh decides on. Feed passes input to the line reader, hands each finished line to TakeLine
 * and resets the reader for the next. The first line gives the status, later ones the headers, and
 * an empty line ends the head.
 */
#include "core/refresh/response_head_parser.h"

#include <algorithm>
#include <cstdint>

#include "core/refresh/text_rules.h"

namespace quorvel {

namespace {

// The next word of `rest` and what follows it; words are separated by runs of blanks.
std::string_view NextWord(std::string_view& rest) {
  // With only blanks left, find_first_not_of gives npos, which min cuts to the size, so the word
  // comes out empty.
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
  const std::size_t end = std::min(rest.size(), rest.find(' '));
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

}  // namespace

int StatusCodeOf(std::string_view status_line) {
  NextWord(status_line);
  // "HTTP/1.1 200 OK" gives 200; "HTTP/1.1" alone leaves an empty word and gives -1.
  const std::optional<std::int64_t> value = WholeInteger(NextWord(status_line));
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return -1;
  return static_cast<int>(*value);
}

// Once the head is complete or a line was too long, that result stays and further calls use no
// bytes.
ResponseHeadParser::Step ResponseHeadParser::Feed(std::string_view input) {
  std::size_t used = 0;
  while (result_ == Result::kNeedMore && used < input.size()) {
    used += line_reader_.Feed(input.substr(used));
    switch (line_reader_.state()) {
      case HeadLineReader::State::kNeedMore:
        break;
      case HeadLineReader::State::kTooLong:
        result_ = Result::kLineTooLong;
        break;
      case HeadLineReader::State::kComplete:
        TakeLine(line_reader_.line());
        line_reader_.Reset();
        break;
    }
  }
  return {result_, used};
}

void ResponseHeadParser::TakeLine(std::string_view line) {
  if (!status_line_read_) {
    status_line_read_ = true;
    head_.status_line = line;
    head_.status = StatusCodeOf(line);
    // A response whose first line is already empty has no headers: its head ends there.
    if (line.empty()) result_ = Result::kComplete;
    return;
  }
  if (line.empty()) {
    result_ = Result::kComplete;
    return;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = TrimBlanks(line.substr(0, colon));
  const std::string_view value = TrimBlanks(line.substr(colon + 1));
  if (EqualsIgnoringCase(name, "Location")) {
    if (!value.empty()) head_.has_location = true;
  } else if (EqualsIgnoringCase(name, "Content-Length")) {
    // A repeated header does not replace the first, even when the first value was empty.
    if (!head_.content_length) head_.content_length = std::string(value);
  } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
    if (!head_.transfer_encoding) head_.transfer_encoding = std::string(value);
  }
}

}  // namespace quorvel
