/*
 * Stands in for a connection by joining the bytes of a script's send steps up front and handing
 * them out in small reads. Once they are used up, each further read reports the same end.
 */
#include "tests/support/scripted_stream.h"

#include <algorithm>
#include <cerrno>

namespace quorvel::test_support {

ScriptedStream::ScriptedStream(const ServerScript& script, std::size_t piece) : piece_(piece) {
  for (const ServerStep& step : script) {
    if (step.kind == ServerStep::Kind::kSend) bytes_ += step.bytes;
    // The last close or reset in the script decides the end; with neither, it stays a timeout.
    if (step.kind == ServerStep::Kind::kClose) end_ = ReceiveStatus::kClosed;
    if (step.kind == ServerStep::Kind::kReset) end_ = ReceiveStatus::kReset;
  }
}

int ScriptedStream::Send(std::string_view bytes, std::chrono::milliseconds) {
  sent_.append(bytes);
  return 0;
}

Received ScriptedStream::Receive(std::span<char> buffer, std::chrono::milliseconds) {
  if (offset_ == bytes_.size()) return {end_, 0, end_ == ReceiveStatus::kReset ? ECONNRESET : 0};
  const std::size_t size = std::min({piece_, buffer.size(), bytes_.size() - offset_});
  bytes_.copy(buffer.data(), size, offset_);
  offset_ += size;
  return {ReceiveStatus::kData, size, 0};
}

}  // namespace quorvel::test_support
