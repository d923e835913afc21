#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::testing {

// A scripted HTTP server on 127.0.0.1 and an ephemeral port: each path answers with a fixed page,
// any other with 404. Every connection is served on a thread of its own and closed after one answer.
class LoopbackHttpServer {
 public:
  struct Page {
    std::string content_type;
    std::string body;
  };

  explicit LoopbackHttpServer(std::map<std::string, Page> pages);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by the path.
  std::string Url(const std::string& path) const;
  // The request targets received so far, in order.
  std::vector<std::string> RequestedPaths() const;

 private:
  void AcceptLoop();
  void Serve(int connection);

  const std::map<std::string, Page> pages_;
  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::string> requested_;
  std::vector<std::thread> connections_;
};

}  // namespace quorvel::testing
