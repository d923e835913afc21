#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "core/refresh/byte_stream.h"
#include "tests/support/server_script.h"

namespace quorvel::test_support {

// Plays a server script's bytes to the HTTP exchange without a socket, `piece` bytes per read; pauses,
// actions and endless repeats are left out. The script's end decides what the client sees after the last
// byte: an orderly close, a reset, or (when the server would hold the connection open) a wait that runs
// out.
class ScriptedStream final : public ByteStream {
 public:
  ScriptedStream(const ServerScript& script, std::size_t piece);

  int Send(std::string_view bytes, std::chrono::milliseconds wait) override;
  Received Receive(std::span<char> buffer, std::chrono::milliseconds wait) override;

  // Everything the client sent.
  const std::string& sent() const { return sent_; }

 private:
  std::string bytes_;
  std::size_t offset_ = 0;
  std::size_t piece_;
  ReceiveStatus end_ = ReceiveStatus::kTimedOut;
  std::string sent_;
};

}  // namespace quorvel::test_support
