/*
 * Reads the head of an HTTP answer and the values a download needs from it. HeadReader::Line takes
 * the lines in order, starts afresh at each status line and collects headers until the blank line
 * that ends a final answer. The parse functions below stand apart from the reader and turn the
 * kept header texts into numbers, a range or a media type, giving nothing for a number or range
 * they cannot read.
 */
#include "browser/downloads/answer_head.h"

#include <limits>

#include "browser/common/ascii_text.h"

namespace quorvel {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Line ends go here as well, which is why the blank line that ends a head arrives in Line as an
  // empty text.
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// An empty value does not count as the first one: an empty ETag followed by a filled one keeps the
// filled one.
void KeepFirst(std::string& field, std::string_view value) {
  if (field.empty()) field = value;
}

// Here an empty first value is kept, so an empty Content-Length stays apart from a missing one,
// and ParseByteCount then refuses it.
void KeepFirst(std::optional<std::string>& field, std::string_view value) {
  if (!field) field = std::string(value);
}

// "HTTP/1.1 206 Partial Content", "HTTP/2 200": the status, or 0.
int StatusOf(std::string_view line, std::string& text) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  std::string_view rest = line.substr(blank + 1);
  // Guards the three reads of the loop below, as a view does not check its index.
  if (rest.size() < 3) return 0;
  int status = 0;
  for (int i = 0; i < 3; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    status = status * 10 + (rest[i] - '0');
  }
  text = std::string(Trimmed(rest.substr(3)));
  return status;
}

}  // namespace

HeadReader::Step HeadReader::Line(std::string_view line) {
  // The count is not reset when a new answer begins, so a run of interim answers uses up the same
  // limit. A head of exactly the limit still passes.
  bytes_ += line.size();
  if (bytes_ > limit_) return Step::kTooLong;
  const std::string_view text = Trimmed(line);
  if (text.starts_with("HTTP/")) {
    // A new answer begins: an interim one's headers are not this one's.
    head_ = AnswerHead{};
    head_.status = StatusOf(text, head_.status_text);
    return Step::kMore;
  }
  if (text.empty()) {
    // The blank line after a 103, say, ends only the interim head, and the next status line clears
    // what it held. An unreadable status is 0 and so completes the head.
    if (head_.status >= 100 && head_.status < 200) return Step::kMore;
    return Step::kComplete;
  }
  const std::size_t colon = text.find(':');
  // A line without a colon is no header and is skipped; it does not fail the head.
  if (colon == std::string_view::npos) return Step::kMore;
  const std::string name = AsciiLower(Trimmed(text.substr(0, colon)));
  const std::string_view value = Trimmed(text.substr(colon + 1));
  if (name == "content-length") {
    KeepFirst(head_.content_length, value);
  } else if (name == "content-range") {
    KeepFirst(head_.content_range, value);
  } else if (name == "content-type") {
    KeepFirst(head_.content_type, value);
  } else if (name == "content-encoding") {
    KeepFirst(head_.content_encoding, value);
  } else if (name == "etag") {
    KeepFirst(head_.etag, value);
  } else if (name == "last-modified") {
    KeepFirst(head_.last_modified, value);
  } else if (name == "location") {
    KeepFirst(head_.location, value);
  }
  return Step::kMore;
}

std::optional<std::uint64_t> ParseByteCount(std::string_view value) {
  // Eighteen digits reach at most 999999999999999999, well within 64 bits, so the sum below cannot
  // overflow. Leading zeros count towards the eighteen.
  if (value.empty() || value.size() > 18) return std::nullopt;
  std::uint64_t count = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return count;
}

std::optional<ContentRange> ParseContentRange(std::string_view value) {
  value = Trimmed(value);
  if (value.size() < 6 || AsciiLower(value.substr(0, 6)) != "bytes ") return std::nullopt;
  value = Trimmed(value.substr(6));
  const std::size_t dash = value.find('-'), slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto first = ParseByteCount(value.substr(0, dash));
  const auto last = ParseByteCount(value.substr(dash + 1, slash - dash - 1));
  // Both ends are included, so "bytes 5-5/10" is a range of one byte and passes, while 5-4 does
  // not.
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange range{*first, *last, std::nullopt};
  const std::string_view total = value.substr(slash + 1);
  if (total != "*") {
    range.total = ParseByteCount(total);
    // Positions count from 0, so the last must stay below the total: "bytes 0-99/100" passes,
    // "bytes 0-100/100" does not.
    if (!range.total || *range.total <= *last) return std::nullopt;
  }
  return range;
}

std::string MediaType(std::string_view content_type) {
  // Without a semicolon, find gives npos and substr takes the whole value.
  return AsciiLower(Trimmed(content_type.substr(0, content_type.find(';'))));
}

}  // namespace quorvel
