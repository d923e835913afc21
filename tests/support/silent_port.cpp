/*
 * Fills the queue of a listening loopback socket with connections that are never accepted, until a
 * further attempt gets no answer. The constructor binds, reads back the port and then connects to
 * it from sockets of its own; the destructor closes those and the listener.
 */
#include "tests/support/silent_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel::test_support {
namespace {

// The loopback address of `family` at `port`, and its length.
socklen_t Loopback(int family, std::uint16_t port, sockaddr_storage& address) {
  address = {};
  if (family == AF_INET6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    v6.sin6_port = htons(port);
    return sizeof v6;
  }
  auto& v4 = reinterpret_cast<sockaddr_in&>(address);
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  v4.sin_port = htons(port);
  return sizeof v4;
}

}  // namespace

SilentPort::SilentPort() : SilentPort(AF_INET, 0) {}

SilentPort::SilentPort(int family, std::uint16_t port)
    : listener_(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_storage address{};
  socklen_t length = Loopback(family, port, address);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
  ::listen(listener_, 0);
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  // With port 0 the kernel picks the number at bind, so it is known only from getsockname, and the
  // attempts below need it.
  port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                   : reinterpret_cast<sockaddr_in&>(address).sin_port);
  // Attempts are made until one is left unanswered: the queue is full from then on.
  sockaddr_storage target{};
  const socklen_t target_length = Loopback(family, port_, target);
  for (int i = 0; i < 64 && !full_; ++i) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    fillers_.push_back(fd);
    // A connect still under way returns -1, and poll then waits up to 200 ms for it. An answer,
    // even a refusal, makes poll return 1 and the loop goes on; a timeout returns 0 and sets
    // full_. After 64 answered attempts full_ stays false.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), target_length) == 0) continue;
    pollfd entry{fd, POLLOUT, 0};
    full_ = ::poll(&entry, 1, 200) == 0;
  }
}

SilentPort::~SilentPort() {
  for (const int fd : fillers_) ::close(fd);
  ::close(listener_);
}

}  // namespace quorvel::test_support
