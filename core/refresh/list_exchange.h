#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/refresh/body_sink.h"
#include "core/refresh/byte_stream.h"
#include "core/refresh/list_refresh.h"

namespace quorvel {

// Blocks of the body go to the list file as they arrive, at most this many bytes at a time; the body is
// never held whole.
inline constexpr std::size_t kBodyBlockBytes = 32768;

// The most body bytes one answer may bring, stored or drained. A real list holds a few hundred lines,
// and a list of 100,000 entries is about 3 MB; a server that sends more is streaming something that is
// not a list (a log, a file put in the wrong place) and must not fill the user's disk. An answer that
// announces more is not read at all.
inline constexpr std::uint64_t kMaxListBytes = 16 * 1024 * 1024;

// The request and answer of one refresh on an open connection: sends `request` in one write, reads
// response heads (passing over 100), decides on the answer, and stores an accepted body in `sink` or
// drains a refused one into scratch. Every wait is bounded by `waits`, and the body by kMaxListBytes. Fills
// the report's status, status_line, outcome, reason, framing, bytes and body_bytes; online and file are the
// caller's.
RefreshReport RunListExchange(ByteStream& stream, std::string_view request, BodySink& sink,
                              const RefreshWaits& waits);

}  // namespace quorvel
