#include "tests/support/silent_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel::test_support {
namespace {

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

SilentPort::SilentPort() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 0);
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Attempts are made until one is left unanswered: the queue is full from then on.
  for (int i = 0; i < 64 && !full_; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    fillers_.push_back(fd);
    const sockaddr_in target = Loopback(port_);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) continue;
    pollfd entry{fd, POLLOUT, 0};
    full_ = ::poll(&entry, 1, 200) == 0;
  }
}

SilentPort::~SilentPort() {
  for (const int fd : fillers_) ::close(fd);
  ::close(listener_);
}

}  // namespace quorvel::test_support
