/*
 * Passes TCP connections on the loopback address through to a target port, and breaks one of them
 * once its answer grows past a set number of bytes. One thread accepts clients, and each client
 * gets a thread of its own that copies both directions. The threads share the cut flag, so later
 * connections pass in full, and a stop pipe that ends them all.
 */
#include "tests/support/cutting_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace quorvel::test_support {

CuttingRelay::CuttingRelay(std::uint16_t target_port, std::uint64_t cut_after)
    : target_port_(target_port), cut_after_(cut_after) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left at 0, so bind picks a free one and getsockname reads it back.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(stop_) != 0) {
    throw std::runtime_error("the cutting relay cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

// Nobody reads the stop byte, so the pipe stays readable and wakes every thread. The acceptor is
// joined first because it alone adds to relays_.
CuttingRelay::~CuttingRelay() {
  (void)!::write(stop_[1], "s", 1);
  acceptor_.join();
  for (auto& relay : relays_) relay.join();
  ::close(listener_);
  ::close(stop_[0]);
  ::close(stop_[1]);
}

void CuttingRelay::Accept() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) return;
    if (waits[1].revents) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) relays_.emplace_back([this, client] { Relay(client); });
  }
}

void CuttingRelay::Relay(int client) {
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(target_port_);
  if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(server);
    ::close(client);
    return;
  }
  std::uint64_t answered = 0;
  char buffer[65536];
  bool reset = false;
  for (bool open = true; open;) {
    pollfd waits[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(waits, 3, -1) < 0 && errno != EINTR) break;
    if (waits[2].revents) break;
    for (int side = 0; side < 2 && open; ++side) {
      if (!waits[side].revents) continue;
      const int from = side == 0 ? client : server, to = side == 0 ? server : client;
      const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
      if (got <= 0) {
        open = false;
        break;
      }
      if (side == 1) {
        answered += static_cast<std::uint64_t>(got);
        // The piece that crosses the limit is dropped whole: with a limit of 100000 and pieces of
        // 65536, the second makes 131072, so the client has received 65536. Exactly the limit
        // still passes.
        if (answered > cut_after_ && !cut_.exchange(true)) {
          reset = true;
          open = false;
          break;
        }
      }
      for (ssize_t sent = 0; sent < got;) {
        const ssize_t wrote = ::send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
        if (wrote <= 0) {
          open = false;
          break;
        }
        sent += wrote;
      }
    }
  }
  if (reset) {
    // A zero linger time makes close send a reset, so both ends see a broken connection instead of
    // an orderly end.
    const linger abort_on_close{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    ::setsockopt(server, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  }
  ::close(server);
  ::close(client);
}

}  // namespace quorvel::test_support
