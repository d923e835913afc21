#pragma once

#include <cstdint>
#include <vector>

namespace quorvel::test_support {

// A loopback listener that never accepts, its queue filled first, so that a further connection attempt
// is neither accepted nor refused: the server's side simply stays silent, and the attempt ends only when
// the client's system gives up on it.
class SilentPort {
 public:
  // On 127.0.0.1, at a free port.
  SilentPort();
  // On the loopback of `family` (AF_INET, AF_INET6), at `port` (0: a free one).
  SilentPort(int family, std::uint16_t port);
  ~SilentPort();
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;

  // Whether the queue could be filled: otherwise an attempt may still be accepted.
  bool full() const { return full_; }
  std::uint16_t port() const { return port_; }

 private:
  int listener_;
  std::uint16_t port_ = 0;
  std::vector<int> fillers_;
  bool full_ = false;
};

}  // namespace quorvel::test_support
