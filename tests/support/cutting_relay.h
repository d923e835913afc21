#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace quorvel::test_support {

// A TCP relay on 127.0.0.1 in front of a server on another loopback port, which resets the first
// connection whose answer passes `cut_after` bytes, once: a line cut in the middle of a download. Every
// other connection, the resume among them, passes whole. Stopped when the object goes.
class CuttingRelay {
 public:
  CuttingRelay(std::uint16_t target_port, std::uint64_t cut_after);
  ~CuttingRelay();
  CuttingRelay(const CuttingRelay&) = delete;
  CuttingRelay& operator=(const CuttingRelay&) = delete;

  std::uint16_t port() const { return port_; }
  // Whether the cut happened.
  bool Cut() const { return cut_; }

 private:
  void Accept();
  void Relay(int client);

  std::uint16_t target_port_;
  std::uint64_t cut_after_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<bool> cut_{false};
  std::thread acceptor_;
  std::vector<std::thread> relays_;
};

}  // namespace quorvel::test_support
