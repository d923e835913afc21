#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/refresh/body_framer.h"

namespace quorvel::test_support {

// The refresh's rules for reading a server's answer written out as plainly as they can be, from the
// whole answer at once, with no regard for speed. Tests and fuzz targets hold the response-head parser
// and the body framer, which read the answer as it arrives, against them.

// How reading a head ends: at its empty line, at a line longer than the head line limit, or not yet.
enum class ModelHeadEnd { kComplete, kLineTooLong, kNeedMore };

struct ModelHead {
  ModelHeadEnd end = ModelHeadEnd::kNeedMore;
  std::size_t bytes = 0;  // up to and including the line end of the empty line, once complete
  std::string status_line;
  int status = -1;
  bool has_location = false;
  std::optional<std::string> content_length;
  std::optional<std::string> transfer_encoding;
};

// The head at the start of `answer`: lines end at LF (a CR before it is dropped); the first is the
// status line, whose second word is the status; the others are "name: value" lines whose names count
// in any letter case, the first of each kept with its blanks and tabs trimmed.
ModelHead ModelReadHead(std::string_view answer);

// The framing from the head's two values: an announced length of 1 or more; else chunked when the
// Transfer-Encoding holds "chunked" in any letter case; else the close of the connection when there is
// no length (absent, not a whole decimal integer, or negative); else, with a length of 0, no body.
FramingChoice ModelChooseFraming(const std::optional<std::string>& content_length,
                                 const std::optional<std::string>& transfer_encoding);

struct ModelBody {
  std::string body;
  bool complete = false;
  bool broken = false;  // a chunk framing line was longer than the head line limit
};

// The body in `rest`, the bytes after the head, framed by `framing`; `orderly_close` says whether the
// server closed the connection in order after them.
ModelBody ModelFrameBody(const FramingChoice& framing, std::string_view rest, bool orderly_close);

}  // namespace quorvel::test_support
