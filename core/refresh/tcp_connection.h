#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/refresh/byte_stream.h"

namespace quorvel {

enum class ConnectFailure {
  kNone,
  kUnresolved,  // the name has no address, or none came within the limit
  kNoSocket,    // the system gave no socket
  kRefused,     // the server refused the connection
  kTimedOut,    // not established within the limit
  kFailed,      // any other failure of the attempt
};

class TcpConnection;

struct ConnectResult {
  std::unique_ptr<TcpConnection> connection;  // set exactly when failure is kNone
  ConnectFailure failure = ConnectFailure::kNone;
  std::string detail;  // a short English description of the failure
};

// Looks `host` up and connects to it, all within `limit`: every address the name has is tried, IPv6
// and IPv4 in turn, the next one once the last has had a quarter of a second to itself or has failed,
// and the first connection made is kept. Once every address has failed, the refresh takes the last
// failure the system reported at once (a refusal first of all), without waiting out the limit.
ConnectResult ConnectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit);

// One open TCP connection; closed when destroyed. Every wait is bounded by the caller.
class TcpConnection final : public ByteStream {
 public:
  explicit TcpConnection(int fd) : fd_(fd) {}
  ~TcpConnection() override;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  int Send(std::string_view bytes, std::chrono::milliseconds wait) override;
  Received Receive(std::span<char> buffer, std::chrono::milliseconds wait) override;

 private:
  int fd_;
};

}  // namespace quorvel
