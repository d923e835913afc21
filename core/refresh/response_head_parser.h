#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/refresh/head_line_reader.h"

namespace quorvel {

// What the refresh needs from one response head. Only the headers that decide the answer are kept,
// so a head of any number of lines costs no more memory than its longest line.
struct ResponseHead {
  std::string status_line;
  int status = -1;                               // see StatusCodeOf
  bool has_location = false;                     // a Location header with a non-empty value
  std::optional<std::string> content_length;     // the first Content-Length value, blanks trimmed
  std::optional<std::string> transfer_encoding;  // the first Transfer-Encoding value, blanks trimmed
};

// The second blank-separated word of a status line read as a whole integer, or -1 when there is none.
int StatusCodeOf(std::string_view status_line);

// Reads a response head as it arrives, line by line up to the first empty line. Header names are
// matched without regard to letter case.
class ResponseHeadParser {
 public:
  enum class Result { kNeedMore, kComplete, kLineTooLong };
  struct Step {
    Result result;
    std::size_t used;  // bytes of the input that belong to the head
  };

  // Takes bytes from the front of `input`, never past the end of the head.
  Step Feed(std::string_view input);

  // Valid once Feed has answered kComplete.
  const ResponseHead& head() const { return head_; }

 private:
  void TakeLine(std::string_view line);

  HeadLineReader line_reader_;
  ResponseHead head_;
  bool status_line_read_ = false;
  Result result_ = Result::kNeedMore;
};

}  // namespace quorvel
