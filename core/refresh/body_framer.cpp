/*
 * Decides how a response body is delimited, then splits arriving bytes into body and framing. The
 * choice made from the head seeds a BodyFramer; the caller passes input to Next, drops the used
 * bytes and repeats. Chunked input alternates between counted data and lines gathered by the line
 * reader. done_ ends the reading while complete_ tells whether the body is whole, so a body can be
 * done without being complete.
 */
#include "core/refresh/body_framer.h"

#include <algorithm>

#include "core/refresh/text_rules.h"

namespace quorvel {

std::string_view FramingName(BodyFraming framing) {
  switch (framing) {
    case BodyFraming::kContentLength:
      return "content-length";
    case BodyFraming::kChunked:
      return "chunked";
    case BodyFraming::kUntilClose:
      return "until close";
    case BodyFraming::kEmpty:
      return "empty";
  }
  return "";
}

FramingChoice ChooseFraming(const ResponseHead& head) {
  std::optional<std::int64_t> length;
  if (head.content_length) length = WholeInteger(*head.content_length);
  if (length && *length < 0) length.reset();
  if (length && *length >= 1) return {BodyFraming::kContentLength, static_cast<std::uint64_t>(*length)};
  if (head.transfer_encoding && ContainsIgnoringCase(*head.transfer_encoding, "chunked")) {
    return {BodyFraming::kChunked, 0};
  }
  if (!length) return {BodyFraming::kUntilClose, 0};
  return {BodyFraming::kEmpty, 0};
}

BodyFramer::BodyFramer(FramingChoice choice) : choice_(choice) {
  if (choice_.framing == BodyFraming::kContentLength) remaining_ = choice_.length;
  if (choice_.framing == BodyFraming::kEmpty) done_ = complete_ = true;
}

BodyFramer::Step BodyFramer::Next(std::string_view input) {
  if (done_ || input.empty()) return {0, {}};
  switch (choice_.framing) {
    case BodyFraming::kContentLength: {
      // The minimum is taken in 64 bits and never exceeds input.size(), so the cast loses nothing.
      // With 10 bytes remaining and 14 given, 10 are taken and 4 stay with the caller.
      const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, input.size()));
      remaining_ -= taken;
      if (remaining_ == 0) done_ = complete_ = true;
      return {taken, input.substr(0, taken)};
    }
    case BodyFraming::kUntilClose:
      return {input.size(), input};
    case BodyFraming::kChunked:
      return NextChunked(input);
    case BodyFraming::kEmpty:
      break;
  }
  return {0, {}};
}

BodyFramer::Step BodyFramer::NextChunked(std::string_view input) {
  if (chunk_state_ == ChunkState::kData) {
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, input.size()));
    remaining_ -= taken;
    if (remaining_ == 0) chunk_state_ = ChunkState::kDataEnd;
    return {taken, input.substr(0, taken)};
  }
  const std::size_t used = line_reader_.Feed(input);
  if (line_reader_.state() == HeadLineReader::State::kNeedMore) return {used, {}};
  if (line_reader_.state() == HeadLineReader::State::kTooLong) {
    // After the last chunk the body is already whole; a runaway line there only ends the reading.
    broken_ = !complete_;
    done_ = true;
    return {used, {}};
  }
  switch (chunk_state_) {
    case ChunkState::kSizeLine:
      TakeSizeLine(line_reader_.line());
      break;
    case ChunkState::kDataEnd:
      chunk_state_ = ChunkState::kSizeLine;
      break;
    case ChunkState::kLastLine:
      done_ = true;
      break;
    case ChunkState::kData:
      break;
  }
  // Must follow TakeSizeLine, whose argument views the reader's own buffer. Without the reset the
  // next Feed would take 0 bytes and the caller would make no progress.
  line_reader_.Reset();
  return {used, {}};
}

// The size is the part of the line before its first blank or ";" (chunk extensions follow a ";"), read
// as a hexadecimal number; a part that does not read as one counts as 0, which ends the body.
void BodyFramer::TakeSizeLine(std::string_view line) {
  // "1A;x=1" is cut to "1A", so 26 data bytes follow.
  const std::uint64_t size = WholeHexNumber(line.substr(0, line.find_first_of(" \t;"))).value_or(0);
  if (size == 0) {
    // done_ waits for one more line, so a connection lost in between still leaves a complete body.
    complete_ = true;
    chunk_state_ = ChunkState::kLastLine;
    return;
  }
  remaining_ = size;
  chunk_state_ = ChunkState::kData;
}

void BodyFramer::OnOrderlyClose() {
  // Other framings keep the complete_ they had: a close after the last chunk's size line still
  // counts as whole.
  if (choice_.framing == BodyFraming::kUntilClose) complete_ = true;
  done_ = true;
}

}  // namespace quorvel
