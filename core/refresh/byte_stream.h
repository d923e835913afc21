#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string_view>

namespace quorvel {

enum class ReceiveStatus {
  kData,      // `size` bytes arrived
  kClosed,    // the peer closed the connection in order
  kReset,     // the peer reset the connection
  kTimedOut,  // nothing arrived within the wait
  kFailed,    // any other failure of the connection
};

struct Received {
  ReceiveStatus status = ReceiveStatus::kFailed;
  std::size_t size = 0;
  int error = 0;  // the errno value for kReset and kFailed
};

// The connection as the HTTP exchange sees it. The refresh runs it over a TCP socket; tests and fuzzers
// play any server bytes through it without one.
class ByteStream {
 public:
  virtual ~ByteStream() = default;

  // Hands all of `bytes` to the connection, waiting at most `wait` for room. Returns 0 or an errno value.
  virtual int Send(std::string_view bytes, std::chrono::milliseconds wait) = 0;

  // Waits at most `wait` for bytes and stores up to buffer.size() of them.
  virtual Received Receive(std::span<char> buffer, std::chrono::milliseconds wait) = 0;
};

}  // namespace quorvel
