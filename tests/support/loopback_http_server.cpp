#include "tests/support/scripted_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace quorvel::test_support {
namespace {

constexpr std::size_t kReadChunk = 65536;

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Appends what is readable now without waiting; false once the peer has closed or failed.
bool ReadAvailable(int fd, std::string& received) {
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got > 0) {
      received.append(chunk, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

std::string OkWithLength(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

ScriptedHttpServer::ScriptedHttpServer(ServerScript script) : script_(std::move(script)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    throw std::runtime_error("the scripted server cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
  Finish();
  ::close(listener_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::vector<std::string> ScriptedHttpServer::Finish() {
  if (!finished_) {
    finished_ = true;
    const char stop = 's';
    (void)!::write(stop_pipe_[1], &stop, 1);
    thread_.join();
  }
  return connections_;
}

void ScriptedHttpServer::Serve() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) break;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (waits[1].revents != 0) break;
      continue;
    }
    std::string received;
    if (connections_.empty()) {
      Play(fd, received);
    } else {
      ReadToEnd(fd, received);
    }
    ::close(fd);
    connections_.push_back(std::move(received));
  }
  // Connections still waiting to be accepted count too: a client must not have made them.
  for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
    std::string received;
    ReadAvailable(fd, received);
    ::close(fd);
    connections_.push_back(std::move(received));
  }
}

bool ScriptedHttpServer::ReadRequestHead(int fd, std::string& received) {
  while (received.find("\r\n\r\n") == std::string::npos) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) return false;
    if (waits[0].revents != 0) {
      if (!ReadAvailable(fd, received)) return false;
    } else if (waits[1].revents != 0) {
      return false;
    }
  }
  return true;
}

void ScriptedHttpServer::Play(int fd, std::string& received) {
  if (!ReadRequestHead(fd, received)) return;
  for (const ServerStep& step : script_) {
    switch (step.kind) {
      case ServerStep::Kind::kSend:
        // A client that has gone away ends the answer.
        if (!SendAll(fd, step.bytes)) return ReadToEnd(fd, received);
        break;
      case ServerStep::Kind::kPause:
        std::this_thread::sleep_for(step.pause);
        break;
      case ServerStep::Kind::kClose:
        // The FIN goes out now; anything the client still sends is recorded.
        ::shutdown(fd, SHUT_WR);
        return ReadToEnd(fd, received);
      case ServerStep::Kind::kReset: {
        ReadAvailable(fd, received);
        const linger abort_on_close{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
        return;  // the close that follows sends the RST
      }
      case ServerStep::Kind::kRun:
        step.action();
        break;
      case ServerStep::Kind::kRepeat:
        return SendForever(fd, step.bytes, received);
    }
  }
  ReadToEnd(fd, received);
}

void ScriptedHttpServer::SendForever(int fd, std::string_view bytes, std::string& received) {
  // Many copies per send, so that the client, not the server, sets the pace.
  std::string block;
  while (block.size() < kReadChunk) block.append(bytes);
  std::size_t offset = 0;
  for (;;) {
    pollfd waits[2] = {{fd, POLLOUT, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) return;
    if (waits[1].revents != 0) return;
    if (waits[0].revents == 0) continue;
    const ssize_t sent =
        ::send(fd, block.data() + offset, block.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (sent <= 0) return ReadToEnd(fd, received);  // the client has gone
    // Keep the copies whole: the next send goes on where this one stopped.
    offset = (offset + static_cast<std::size_t>(sent)) % bytes.size();
  }
}

void ScriptedHttpServer::ReadToEnd(int fd, std::string& received) {
  for (;;) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) return;
    if (waits[0].revents != 0) {
      if (!ReadAvailable(fd, received)) return;
    } else if (waits[1].revents != 0) {
      ReadAvailable(fd, received);
      return;
    }
  }
}

}  // namespace quorvel::test_support
