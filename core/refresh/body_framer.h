#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/refresh/head_line_reader.h"
#include "core/refresh/response_head_parser.h"

namespace quorvel {

enum class BodyFraming { kContentLength, kChunked, kUntilClose, kEmpty };

// "content-length", "chunked", "until close" or "empty".
std::string_view FramingName(BodyFraming framing);

struct FramingChoice {
  BodyFraming framing = BodyFraming::kEmpty;
  std::uint64_t length = 0;  // the announced length, for kContentLength
};

// How the body after `head` ends: an announced length of 1 or more; else chunked when the
// Transfer-Encoding names it (in any letter case); else the close of the connection when no length is
// announced (absent, not an integer or negative); else, with an announced length of 0, no body at all.
FramingChoice ChooseFraming(const ResponseHead& head);

// Separates a response body from the bytes that follow the head, as they arrive, and knows whether
// the body has arrived whole. It holds no body bytes itself: each body byte is handed back as a view
// into the input it came in.
class BodyFramer {
 public:
  explicit BodyFramer(FramingChoice choice);

  struct Step {
    std::size_t used;       // bytes taken from the front of the input
    std::string_view body;  // the body bytes among them
  };

  // Takes the next run of bytes from the front of `input`: body bytes or chunk framing, never both.
  // Call again with the rest until the input is used up or Done().
  Step Next(std::string_view input);

  // The server closed the connection in order. Only a body framed by the close is whole then.
  void OnOrderlyClose();

  // No further byte belongs to the body.
  bool Done() const { return done_; }
  // The whole body has arrived: the announced length, the last chunk, or an orderly close.
  bool Complete() const { return complete_; }
  // A chunk framing line was longer than kMaxHeadLineBytes; the body is broken off there.
  bool Broken() const { return broken_; }

  BodyFraming framing() const { return choice_.framing; }
  std::uint64_t announced_length() const { return choice_.length; }

 private:
  enum class ChunkState { kSizeLine, kData, kDataEnd, kLastLine };

  Step NextChunked(std::string_view input);
  void TakeSizeLine(std::string_view line);

  FramingChoice choice_;
  std::uint64_t remaining_ = 0;  // of the announced length, or of the current chunk
  ChunkState chunk_state_ = ChunkState::kSizeLine;
  HeadLineReader line_reader_;
  bool done_ = false;
  bool complete_ = false;
  bool broken_ = false;
};

}  // namespace quorvel
