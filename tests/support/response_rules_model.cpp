/*
 * Works out from a complete answer text what a reader of HTTP answers should conclude, as a
 * reference to compare with. ModelReadHead finds the end of the head and the two framing values,
 * ModelChooseFraming turns those into a framing, and ModelFrameBody applies it to the bytes after
 * the head. Head lines and chunk framing lines share LineAt, so one length limit governs both.
 * Nothing is kept between calls.
 */
#include "tests/support/response_rules_model.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/refresh/head_line_reader.h"

namespace quorvel::test_support {
namespace {

enum class LineEnd { kLine, kNeedMore, kTooLong };

// The line at `at` up to its LF, without the LF and a CR before it. A line longer than the limit is
// reported as soon as the text shows it; one byte over is allowed while it may be the CR of the end.
LineEnd LineAt(std::string_view text, std::size_t& at, std::string_view& line) {
  // `at` moves past the line only when kLine is returned; on the other results it stays where it
  // was.
  const std::size_t lf = text.find('\n', at);
  if (lf == std::string_view::npos) {
    // Without an LF, limit + 1 bytes still ask for more, since the last may be a CR, but limit + 2
    // cannot fit any more.
    return text.size() - at > kMaxHeadLineBytes + 1 ? LineEnd::kTooLong : LineEnd::kNeedMore;
  }
  line = text.substr(at, lf - at);
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() > kMaxHeadLineBytes) return LineEnd::kTooLong;
  at = lf + 1;
  return LineEnd::kLine;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, then decimal digits only, within `lowest` and `highest`; nothing otherwise.
std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t lowest, std::int64_t highest) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A lone sign or an empty text has no digits left here and gives nothing, as do inner blanks.
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  // Digit by digit, stopping as soon as the magnitude passes the largest a 64-bit integer can take.
  constexpr std::uint64_t kLargest = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  for (const char digit : text) {
    const auto value = static_cast<std::uint64_t>(digit - '0');
    // This is magnitude * 10 + value <= kLargest rearranged, so that the check itself cannot
    // overflow.
    if (magnitude > (kLargest - value) / 10) return std::nullopt;
    magnitude = magnitude * 10 + value;
  }
  // 2^63 fits only as a negative number: "-9223372036854775808" is accepted, the same digits
  // without the minus are not.
  if (!negative && magnitude == kLargest) return std::nullopt;
  const std::int64_t number =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  if (number < lowest || number > highest) return std::nullopt;
  return number;
}

// The words of a line, separated by runs of blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    // At the last word find returns npos, and min turns that into the rest of the line.
    const std::size_t end = std::min(line.size(), line.find(' '));
    words.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  return words;
}

// The chunk size: the hexadecimal digits before the first blank, tab or ";", 0 when they are not one
// number of at most 64 bits.
std::uint64_t ChunkSize(std::string_view line) {
  line = line.substr(0, line.find_first_of(" \t;"));
  if (line.empty() || line.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return 0;
  // Leading zeros go first so that they don't count towards the 16 digits that fill 64 bits. A
  // line of zeros becomes empty and gives 0.
  line.remove_prefix(std::min(line.size(), line.find_first_not_of('0')));
  if (line.size() > 16) return 0;
  std::uint64_t size = 0;
  for (const char digit : line) {
    const char lower = Lower(digit);
    // "1A;x" is cut to "1A" and gives 1 * 16 + 10 = 26.
    size = size * 16 + static_cast<std::uint64_t>(IsDigit(lower) ? lower - '0' : lower - 'a' + 10);
  }
  return size;
}

ModelBody ChunkedBody(std::string_view rest) {
  ModelBody model;
  std::size_t at = 0;
  std::string_view line;
  for (;;) {
    const LineEnd size_line = LineAt(rest, at, line);
    model.broken = size_line == LineEnd::kTooLong;
    if (size_line != LineEnd::kLine) break;
    const std::uint64_t size = ChunkSize(line);
    // A size of 0 ends the body at once, whether the line said 0 or held no usable number; any
    // trailer lines after it are not read.
    if (size == 0) {
      model.complete = true;
      break;
    }
    // The minimum is taken in 64 bits, so a huge announced size is cut to what is there before the
    // cast to size_t.
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(size, rest.size() - at));
    model.body.append(rest.substr(at, taken));
    at += taken;
    // Data that stops inside a chunk is kept, but the body is neither complete nor broken.
    if (taken < size) break;
    // The line end after the chunk's data; what it holds does not matter.
    const LineEnd data_end = LineAt(rest, at, line);
    model.broken = data_end == LineEnd::kTooLong;
    if (data_end != LineEnd::kLine) break;
  }
  return model;
}

}  // namespace

ModelHead ModelReadHead(std::string_view answer) {
  ModelHead head;
  std::size_t at = 0;
  std::string_view line;
  for (bool first = true;; first = false) {
    const LineEnd end = LineAt(answer, at, line);
    if (end != LineEnd::kLine) {
      head.end = end == LineEnd::kTooLong ? ModelHeadEnd::kLineTooLong : ModelHeadEnd::kNeedMore;
      return head;
    }
    if (first) {
      head.status_line = line;
      const std::vector<std::string_view> words = Words(line);
      if (words.size() >= 2) {
        head.status = static_cast<int>(WholeNumber(words[1], std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max())
                                           .value_or(-1));
      }
    }
    // This holds for the first line too: an answer that starts with an empty line is a complete
    // head with status -1.
    if (line.empty()) {
      head.end = ModelHeadEnd::kComplete;
      head.bytes = at;
      return head;
    }
    const std::size_t colon = line.find(':');
    // A colon in the status line doesn't make it a header, and a line without one is skipped.
    if (first || colon == std::string_view::npos) continue;
    const std::string name = LowerCase(Trimmed(line.substr(0, colon)));
    const std::string_view value = Trimmed(line.substr(colon + 1));
    if (name == "location" && !value.empty()) head.has_location = true;
    // The first value is kept even when empty, so a later Content-Length can't replace it.
    if (name == "content-length" && !head.content_length) head.content_length = std::string(value);
    if (name == "transfer-encoding" && !head.transfer_encoding) head.transfer_encoding = std::string(value);
  }
}

FramingChoice ModelChooseFraming(const std::optional<std::string>& content_length,
                                 const std::optional<std::string>& transfer_encoding) {
  std::optional<std::int64_t> length;
  if (content_length) {
    length = WholeNumber(*content_length, std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max());
  }
  if (length && *length < 0) length.reset();
  // A positive length wins over chunked. A length of 0 does not: with "chunked" beside it the body
  // is chunked, and alone it is empty.
  if (length && *length >= 1) return {BodyFraming::kContentLength, static_cast<std::uint64_t>(*length)};
  if (transfer_encoding && LowerCase(*transfer_encoding).find("chunked") != std::string::npos) {
    return {BodyFraming::kChunked, 0};
  }
  if (!length) return {BodyFraming::kUntilClose, 0};
  return {BodyFraming::kEmpty, 0};
}

ModelBody ModelFrameBody(const FramingChoice& framing, std::string_view rest, bool orderly_close) {
  ModelBody model;
  switch (framing.framing) {
    case BodyFraming::kContentLength: {
      const std::size_t taken =
          static_cast<std::size_t>(std::min<std::uint64_t>(framing.length, rest.size()));
      model.body = rest.substr(0, taken);
      // Bytes beyond the announced length are left out and do not make the body incomplete.
      model.complete = taken == framing.length;
      break;
    }
    case BodyFraming::kChunked:
      model = ChunkedBody(rest);
      break;
    case BodyFraming::kUntilClose:
      model.body = rest;
      model.complete = orderly_close;
      break;
    case BodyFraming::kEmpty:
      model.complete = true;
      break;
  }
  return model;
}

}  // namespace quorvel::test_support
