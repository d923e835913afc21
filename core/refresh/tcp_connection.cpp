#include "core/refresh/tcp_connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/common/errors.h"
#include "core/refresh/name_lookup.h"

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

// How long an attempt has to itself before the next address is tried beside it (the connection attempt
// delay of RFC 8305): an address that never answers costs the others that long, not the whole budget.
constexpr std::chrono::milliseconds kNextAttemptAfter{250};

// The resolver's order within each family, the families taken in turn, starting with the preferred
// one: a family the machine cannot reach delays the other by one attempt at most.
std::vector<sockaddr_storage> TakenInTurn(const std::vector<sockaddr_storage>& addresses) {
  std::vector<sockaddr_storage> first_family, other_family;
  for (const auto& address : addresses)
    (address.ss_family == addresses.front().ss_family ? first_family : other_family).push_back(address);
  std::vector<sockaddr_storage> order;
  for (std::size_t i = 0; i < std::max(first_family.size(), other_family.size()); ++i) {
    if (i < first_family.size()) order.push_back(first_family[i]);
    if (i < other_family.size()) order.push_back(other_family[i]);
  }
  return order;
}

// The attempts to connect under way, each a non-blocking socket waiting for its answer.
class Attempts {
 public:
  // Starts an attempt to `address`. Returns a failure the system reported at once, or kNone.
  ConnectResult Start(sockaddr_storage address, std::uint16_t port) {
    socklen_t length = sizeof(sockaddr_in);
    if (address.ss_family == AF_INET6) {
      reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(port);
      length = sizeof(sockaddr_in6);
    } else {
      reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(port);
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failure(ConnectFailure::kNoSocket, "no socket: " + SystemErrorText(errno));
    auto connection = std::make_unique<TcpConnection>(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
      if (errno != EINPROGRESS) return FailureFromErrno(errno);
    }
    // Even a connection made at once is taken through the wait, which finds it ready.
    waiting_.push_back({fd, POLLOUT, 0});
    connections_.push_back(std::move(connection));
    return {};
  }

  bool empty() const { return waiting_.empty(); }

  // Waits until an attempt ends or `until`. Returns the connection made, or else the failure of an
  // attempt that ended (kNone when none did).
  ConnectResult Wait(Clock::time_point until) {
    int ready = -1;
    do {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
      ready =
          ::poll(waiting_.data(), waiting_.size(), static_cast<int>(std::max<std::int64_t>(0, left.count())));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return FailureFromErrno(errno);
    ConnectResult ended;
    for (std::size_t i = 0; i < waiting_.size();) {
      if (waiting_[i].revents == 0) {
        ++i;
        continue;
      }
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(waiting_[i].fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      if (error == 0) return ConnectResult{std::move(connections_[i]), ConnectFailure::kNone, {}};
      ended = FailureFromErrno(error);
      waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
      connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return ended;
  }

 private:
  std::vector<pollfd> waiting_;
  std::vector<std::unique_ptr<TcpConnection>> connections_;  // one for each waiting socket
};

}  // namespace

ConnectResult ConnectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  const NameLookup lookup = LookUpName(host, deadline);
  if (lookup.addresses.empty()) {
    return Failure(ConnectFailure::kUnresolved,
                   "the name " + host + " does not resolve: " +
                       (lookup.timed_out ? "no answer within " + std::to_string(limit.count()) + " ms"
                                         : lookup.failure));
  }
  const std::vector<sockaddr_storage> addresses = TakenInTurn(lookup.addresses);
  Attempts attempts;
  ConnectResult failure;
  std::size_t next = 0;
  auto next_at = Clock::now();
  while (Clock::now() < deadline) {
    // The next address is tried once the last one has had its time to itself, or has failed.
    if (next < addresses.size() && (attempts.empty() || Clock::now() >= next_at)) {
      ConnectResult at_once = attempts.Start(addresses[next++], port);
      const bool failed_at_once = at_once.failure != ConnectFailure::kNone;
      if (failed_at_once) failure = std::move(at_once);
      next_at = failed_at_once ? Clock::now() : Clock::now() + kNextAttemptAfter;
      continue;
    }
    if (attempts.empty()) return failure;
    ConnectResult ended = attempts.Wait(next < addresses.size() ? std::min(next_at, deadline) : deadline);
    if (ended.connection) return ended;
    if (ended.failure != ConnectFailure::kNone) {
      failure = std::move(ended);
      next_at = Clock::now();
    }
  }
  if (attempts.empty() && failure.failure != ConnectFailure::kNone) return failure;
  return Failure(ConnectFailure::kTimedOut,
                 "connection not established within " + std::to_string(limit.count()) + " ms");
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
