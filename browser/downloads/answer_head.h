#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The head of a server's answer to one of the program's own download requests, as far as a download
// needs it. Values are the headers' own bytes, without the blanks around them; a header sent twice
// keeps its first value.
struct AnswerHead {
  int status = 0;
  std::string status_text;  // "OK", "Not Found"; empty over HTTP/2
  std::optional<std::string> content_length;
  std::optional<std::string> content_range;
  std::string content_type;
  std::string content_encoding;
  std::string etag;
  std::string last_modified;
  std::string location;
};

// Reads an answer's head line by line, as the HTTP library hands the lines over (each with its line
// end). Interim answers (1xx) are passed over: the head is the first final one. The whole head, interim
// answers included, is bounded, so a server that sends headers without end is refused.
class HeadReader {
 public:
  enum class Step { kMore, kComplete, kTooLong };

  explicit HeadReader(std::size_t limit) : limit_(limit) {}
  Step Line(std::string_view line);
  const AnswerHead& Head() const { return head_; }
  std::size_t Bytes() const { return bytes_; }

 private:
  std::size_t limit_;
  std::size_t bytes_ = 0;
  AnswerHead head_;
};

// The byte range of a 206 answer, "bytes FIRST-LAST/TOTAL" (TOTAL "*" when the server does not say).
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> total;
};

// Nothing when the value is not a byte range of that form, or names an empty or impossible range.
std::optional<ContentRange> ParseContentRange(std::string_view value);

// A length header's value as a number of bytes: digits only; nothing for anything else (a sign, a
// blank inside, a number too large for 63 bits).
std::optional<std::uint64_t> ParseByteCount(std::string_view value);

// The media type of a Content-Type value, in lower case, without its parameters: "text/html".
std::string MediaType(std::string_view content_type);

}  // namespace quorvel
