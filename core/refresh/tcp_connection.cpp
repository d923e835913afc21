#include "core/refresh/tcp_connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/common/errors.h"

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` on `fd` until `deadline`, resuming after signals. Returns the poll result:
// 1 when ready, 0 at the deadline, -1 on failure (errno set).
int PollUntil(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

ConnectResult Failure(ConnectFailure failure, std::string detail) {
  return ConnectResult{nullptr, failure, std::move(detail)};
}

ConnectResult FailureFromErrno(int code) {
  if (code == ECONNREFUSED) return Failure(ConnectFailure::kRefused, "connection refused");
  return Failure(ConnectFailure::kFailed, "connection failed: " + SystemErrorText(code));
}

}  // namespace

ConnectResult ConnectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int resolved = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (resolved != 0 || found == nullptr) {
    return Failure(ConnectFailure::kUnresolved,
                   "the name " + host + " does not resolve: " + ::gai_strerror(resolved));
  }
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);
  address.sin_port = htons(port);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failure(ConnectFailure::kNoSocket, "no socket: " + SystemErrorText(errno));
  auto connection = std::make_unique<TcpConnection>(fd);

  const auto deadline = Clock::now() + limit;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return ConnectResult{std::move(connection), ConnectFailure::kNone, {}};
  }
  if (errno != EINPROGRESS) return FailureFromErrno(errno);
  const int ready = PollUntil(fd, POLLOUT, deadline);
  if (ready < 0) return FailureFromErrno(errno);
  if (ready == 0) {
    return Failure(ConnectFailure::kTimedOut,
                   "connection not established within " + std::to_string(limit.count()) + " ms");
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return FailureFromErrno(errno);
  if (error != 0) return FailureFromErrno(error);
  return ConnectResult{std::move(connection), ConnectFailure::kNone, {}};
}

TcpConnection::~TcpConnection() { ::close(fd_); }

int TcpConnection::Send(std::string_view bytes, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a server that has gone away must fail the send, not end the program.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    const int ready = PollUntil(fd_, POLLOUT, deadline);
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
  }
  return 0;
}

Received TcpConnection::Receive(std::span<char> buffer, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (got > 0) return {ReceiveStatus::kData, static_cast<std::size_t>(got), 0};
    if (got == 0) return {ReceiveStatus::kClosed, 0, 0};
    if (errno == EINTR) continue;
    if (errno == ECONNRESET) return {ReceiveStatus::kReset, 0, errno};
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {ReceiveStatus::kFailed, 0, errno};
    const int ready = PollUntil(fd_, POLLIN, deadline);
    if (ready < 0) return {ReceiveStatus::kFailed, 0, errno};
    if (ready == 0) return {ReceiveStatus::kTimedOut, 0, 0};
  }
}

}  // namespace quorvel
