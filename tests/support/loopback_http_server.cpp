/*
 * Plays scripted answers over loopback sockets and records what clients sent. Each constructor
 * sets where scripts come from and calls Listen, which binds the port and starts the acceptor
 * thread. Each connection accepted before the stop gets a record and a thread running Serve, which
 * reads the head, picks a script and plays it. Finish writes one byte to the stop pipe; it is
 * never read out, so the pipe stays readable and wakes every poll watching it. The mutex guards
 * the targets and the growing connection list, while received bytes belong to the connection's
 * thread until Finish has joined it.
 */
#include "tests/support/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quorvel::test_support {
namespace {

constexpr std::size_t kReadChunk = 65536;
// A client that connects and then sends no complete request head within this time gets no answer.
constexpr int kRequestHeadWaitMs = 10000;
// A request head longer than this is not read further.
constexpr std::size_t kRequestHeadLimit = 65536;

// send may take only part of the bytes, so the rest goes round again. MSG_NOSIGNAL turns a closed
// peer into an error return instead of a SIGPIPE, which by default would end the test program.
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
    // The accepted socket is a blocking one, so MSG_DONTWAIT is what makes recv return once
    // nothing more is waiting.
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got > 0) {
      received.append(chunk, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// The request target: the second word of the request line ("GET /path HTTP/1.1").
std::string RequestTarget(const std::string& head) {
  const std::size_t start = head.find(' ');
  if (start == std::string::npos) return {};
  const std::size_t end = head.find_first_of(" \r\n", start + 1);
  if (end == std::string::npos) return {};
  return head.substr(start + 1, end - start - 1);
}

const ServerScript& NotFound() {
  static const ServerScript script = {
      ServerStep::Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"),
      ServerStep::Close()};
  return script;
}

}  // namespace

// Gives the answer as text, not as a script, and unlike Page it does not announce that the
// connection will close. An empty content type leaves that header out.
std::string OkWithLength(const std::string& body, std::string_view content_type) {
  std::string answer = "HTTP/1.1 200 OK\r\n";
  if (!content_type.empty()) answer.append("Content-Type: ").append(content_type).append("\r\n");
  return answer + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

ServerScript TitledPage(const std::string& title) {
  return Page("text/html; charset=utf-8",
              "<html><head><title>" + title + "</title></head><body><p>" + title + "</p></body></html>");
}

ServerScript Page(std::string_view content_type, const std::string& body) {
  return {ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Type: " + std::string(content_type) +
                           "\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body),
          ServerStep::Close()};
}

// One accepted client. It is held by unique_ptr so that its address stays fixed while connections_
// grows, since the serving thread keeps a reference to it.
struct LoopbackHttpServer::Connection {
  int fd = -1;
  std::string received;
  std::thread thread;
};

LoopbackHttpServer::LoopbackHttpServer(ServerScript script, std::uint16_t port) : single_script_(true) {
  // ScriptFor takes this sole entry without looking at its key.
  routes_.emplace("", std::move(script));
  Listen(port);
}

LoopbackHttpServer::LoopbackHttpServer(Routes routes, std::uint16_t port) : routes_(std::move(routes)) {
  Listen(port);
}

LoopbackHttpServer::LoopbackHttpServer(Responder responder, std::uint16_t port)
    : responder_(std::move(responder)) {
  Listen(port);
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Joins the threads first, because they use the listener and the stop pipe, which are closed
  // next.
  Finish();
  ::close(listener_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

void LoopbackHttpServer::Listen(std::uint16_t port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int yes = 1;
  // Matters for a fixed port: it lets a new server bind while closed connections of an earlier one
  // linger in TIME_WAIT.
  if (listener_ >= 0 && port != 0) ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    // The text is taken before close can change errno. The listener is closed here because a
    // constructor that throws gets no destructor call.
    const std::string reason = std::strerror(errno);
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("the loopback HTTP server cannot listen on 127.0.0.1:" +
                             (port == 0 ? std::string("(any port)") : std::to_string(port)) + ": " + reason);
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

std::string LoopbackHttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LoopbackHttpServer::RequestedPaths() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

std::vector<std::string> LoopbackHttpServer::Finish() {
  // A second call, such as the destructor's after a test's own, skips the stopping and only copies
  // the records. finished_ has no lock, so calls must not overlap.
  if (!finished_) {
    finished_ = true;
    const char stop = 's';
    (void)!::write(stop_pipe_[1], &stop, 1);
    acceptor_.join();
    // The acceptor has ended: no connection is added any more.
    for (auto& connection : connections_) {
      if (connection->thread.joinable()) connection->thread.join();
    }
  }
  std::vector<std::string> received;
  for (const auto& connection : connections_) received.push_back(connection->received);
  return received;
}

void LoopbackHttpServer::Accept() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) break;
    if (waits[1].revents != 0) break;
    // The listener is non-blocking, so a client that left after poll, or a poll cut short by a
    // signal, gives an error and another round here instead of a hang.
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    Connection& served = *connection;
    {
      std::lock_guard lock(mutex_);
      connections_.push_back(std::move(connection));
    }
    served.thread = std::thread([this, &served] { Serve(served); });
  }
  // Connections still waiting to be accepted count too: a client must not have made them.
  for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
    // These get a record but no thread and no answer, and only bytes that have already arrived are
    // kept. Finish passes over them by its joinable check.
    auto connection = std::make_unique<Connection>();
    ReadAvailable(fd, connection->received);
    ::close(fd);
    std::lock_guard lock(mutex_);
    connections_.push_back(std::move(connection));
  }
}

void LoopbackHttpServer::Serve(Connection& connection) {
  const int fd = connection.fd;
  if (ReadRequestHead(fd, connection.received)) {
    const std::string target = RequestTarget(connection.received);
    {
      std::lock_guard lock(mutex_);
      targets_.push_back(target);
    }
    if (responder_) {
      // The responder gets everything received so far, which can include bytes after the head. It
      // runs without the mutex, so several connections can be inside it at once.
      Play(responder_(connection.received), fd, connection.received);
    } else {
      Play(ScriptFor(target), fd, connection.received);
    }
  }
  ::close(fd);
}

const ServerScript& LoopbackHttpServer::ScriptFor(std::string_view target) const {
  if (single_script_) return routes_.begin()->second;
  const auto route = routes_.find(target);
  return route == routes_.end() ? NotFound() : route->second;
}

bool LoopbackHttpServer::ReadRequestHead(int fd, std::string& received) {
  while (received.find("\r\n\r\n") == std::string::npos) {
    if (received.size() > kRequestHeadLimit) return false;
    pollfd waits[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // The limit counts anew for each wait, so a client that sends its head slowly, piece by piece,
    // is not cut off by it.
    const int ready = ::poll(waits, 2, kRequestHeadWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || waits[1].revents != 0) return false;
    if (!ReadAvailable(fd, received)) return false;
  }
  return true;
}

void LoopbackHttpServer::Play(const ServerScript& script, int fd, std::string& received) {
  for (const ServerStep& step : script) {
    switch (step.kind) {
      case ServerStep::Kind::kSend:
        // A client that has gone away ends the answer.
        if (!SendAll(fd, step.bytes)) return ReadToEnd(fd, received);
        break;
      case ServerStep::Kind::kPause: {
        // A pause ends early when the server finishes, so that no test waits on a script.
        pollfd stop{stop_pipe_[0], POLLIN, 0};
        if (::poll(&stop, 1, static_cast<int>(step.pause.count())) > 0) return;
        break;
      }
      case ServerStep::Kind::kClose:
        // The FIN goes out now; anything the client still sends is recorded.
        ::shutdown(fd, SHUT_WR);
        return ReadToEnd(fd, received);
      case ServerStep::Kind::kReset: {
        ReadAvailable(fd, received);
        // Lingering switched on with zero seconds makes close drop the connection with an RST
        // instead of the usual FIN.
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

// The bytes must not be empty, or the block would never fill up.
void LoopbackHttpServer::SendForever(int fd, std::string_view bytes, std::string& received) {
  // Many copies per send, so that the client, not the server, sets the pace.
  std::string block;
  while (block.size() < kReadChunk) block.append(bytes);
  // A position within one copy. With 10-byte copies the block is 65540 bytes; a send of 65537
  // leaves offset 7, so the next send starts at the eighth byte of a copy, just where the stream
  // stopped.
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

void LoopbackHttpServer::ReadToEnd(int fd, std::string& received) {
  for (;;) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) return;
    // The client's data comes before the stop: while it keeps sending, reading goes on, and the
    // stop counts only once the socket is quiet.
    if (waits[0].revents != 0) {
      if (!ReadAvailable(fd, received)) return;
    } else if (waits[1].revents != 0) {
      ReadAvailable(fd, received);
      return;
    }
  }
}

}  // namespace quorvel::test_support
