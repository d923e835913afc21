#pragma once

#include <cstdint>

namespace quorvel::test_support {

// A loopback port bound without listening: a connection to it is refused at once, and no other program
// can take the port while the object lives. The port is a free one, picked by the system.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace quorvel::test_support
