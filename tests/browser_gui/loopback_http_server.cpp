/*
 * Listens on a loopback port and answers each request by looking its target up in a map fixed at
 * construction. The acceptor thread hands every connection to a new thread, which reads the head,
 * records the target and writes the reply. The mutex guards the recorded targets, which the test's
 * thread may read meanwhile; the pages are const and need no lock. Destruction wakes the acceptor
 * through a pipe, then waits for the connection threads.
 */
#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quorvel::testing {
namespace {

constexpr int kReadLimitMs = 5000;

std::string ReadRequestHead(int connection) {
  std::string head;
  char buffer[2048];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    pollfd ready{connection, POLLIN, 0};
    // The limit applies to each wait, not the whole head; on timeout, error or end of stream the
    // partial head is returned.
    if (::poll(&ready, 1, kReadLimitMs) <= 0) break;
    const ssize_t got = ::read(connection, buffer, sizeof buffer);
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return head;
}

void WriteAll(int connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a client's early hang-up into an error return instead of a SIGPIPE that
    // would end the test process.
    const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(std::map<std::string, Page> pages) : pages_(std::move(pages)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left zero, so the kernel picks a free one and getsockname reads it back.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    throw std::runtime_error("loopback server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  (void)!::write(stop_pipe_[1], "x", 1);
  acceptor_.join();
  // With the acceptor joined, nothing can add to the list during this loop.
  for (auto& connection : connections_) connection.join();
  ::close(listener_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackHttpServer::RequestedPaths() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void LoopbackHttpServer::AcceptLoop() {
  for (;;) {
    pollfd ready[2] = {{listener_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) continue;
    // Checked before the listener, so a stop wins over a waiting client.
    if (ready[1].revents != 0) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, connection] { Serve(connection); });
  }
}

void LoopbackHttpServer::Serve(int connection) {
  const std::string head = ReadRequestHead(connection);
  // "GET /path HTTP/1.1"
  const std::size_t start = head.find(' ');
  const std::size_t end = start == std::string::npos ? start : head.find(' ', start + 1);
  if (end != std::string::npos) {
    // For "GET /a HTTP/1.1", start is 3 and end is 6, giving the two characters "/a".
    const std::string target = head.substr(start + 1, end - start - 1);
    {
      std::lock_guard lock(mutex_);
      // Recorded before the answer goes out, unknown targets included, so a client holding its
      // reply is already listed.
      requested_.push_back(target);
    }
    const auto page = pages_.find(target);
    std::string answer;
    if (page == pages_.end()) {
      answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
      answer = "HTTP/1.1 200 OK\r\nContent-Type: " + page->second.content_type +
               "\r\nContent-Length: " + std::to_string(page->second.body.size()) +
               "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page->second.body;
    }
    WriteAll(connection, answer);
  }
  ::shutdown(connection, SHUT_WR);
  ::close(connection);
}

}  // namespace quorvel::testing
