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
  kUnresolved,  // the name has no IPv4 address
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

// Resolves `host` to its first IPv4 address (with no limit but the system resolver's own) and connects
// to that address alone, waiting at most `limit` for the connection. A refusal or any other failure is
// taken as soon as the system reports it.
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
