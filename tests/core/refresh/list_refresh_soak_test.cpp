// A thousand refreshes in one process, against a loopback server that answers in every way the refresh
// must clean up after: a list, a chunked list, a refusal with a body, a body cut short by a close or by a
// reset, 100 Continue first, no content, and a refused connection. Counted before and after, not
// assumed: open file descriptors, threads and heap in use.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/common/program_dir.h"
#include "core/refresh/list_refresh.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_directory.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ASAN 1
#endif
#endif
#ifdef QUORVEL_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quorvel {
namespace {

using test_support::FileExists;
using test_support::TempDirectory;

struct Answer {
  std::string bytes;
  bool reset = false;  // end with an abortive close (RST) instead of an orderly one
  RefreshOutcome outcome;
  bool online;
};

const std::vector<Answer>& Answers() {
  static const std::vector<Answer> answers = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\na=b=0=1\r\n", false, RefreshOutcome::Accepted, true},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\na=b=\r\n5\r\n0=1\r\n\r\n0\r\n\r\n", false,
       RefreshOutcome::Accepted, true},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n<html>404", false, RefreshOutcome::Refused, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\na=b=0=1\r\n", false, RefreshOutcome::Incomplete, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\na=b=0=1\r\n", true, RefreshOutcome::Incomplete, false},
      {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n\r\na=b=0=1\r\n", false, RefreshOutcome::Accepted,
       true},
      {"HTTP/1.1 204 No Content\r\n\r\n", false, RefreshOutcome::Accepted, false},
  };
  return answers;
}

// The server runs in a child process, so that its own descriptors, threads and memory are not counted.
// It answers the connections in turn with Answers(), round and round, after reading each request.
class ForkedServer {
 public:
  ForkedServer() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the soak server cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    pid_ = ::fork();
    if (pid_ == 0) Serve(listener);
    ::close(listener);
  }
  ~ForkedServer() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ForkedServer(const ForkedServer&) = delete;
  ForkedServer& operator=(const ForkedServer&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  [[noreturn]] static void Serve(int listener) {
    for (std::size_t turn = 0;; ++turn) {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      std::string request;
      char chunk[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        request.append(chunk, static_cast<std::size_t>(got));
      }
      const Answer& answer = Answers()[turn % Answers().size()];
      (void)!::send(fd, answer.bytes.data(), answer.bytes.size(), MSG_NOSIGNAL);
      if (answer.reset) {
        ::usleep(2000);  // the client reads the bytes before the reset overtakes them
        const linger abort_on_close{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
      }
      ::close(fd);
    }
  }

  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

struct Usage {
  std::size_t descriptors = 0;
  std::size_t threads = 0;
  std::size_t heap_bytes = 0;
};

Usage Measure() {
  Usage usage;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(fds)) usage.descriptors += entry->d_name[0] != '.';
    ::closedir(fds);
  }
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Threads:")) usage.threads = std::stoul(line.substr(8));
  }
#ifdef QUORVEL_ASAN
  usage.heap_bytes = __sanitizer_get_current_allocated_bytes();
#else
  usage.heap_bytes = mallinfo2().uordblks;
#endif
  return usage;
}

constexpr int kRefreshes = 1000;
constexpr int kWarmUp = 20;
// The heap may end a little above where it began without anything being leaked: the C library keeps
// some buffers of its own after their first use. 4 KiB is far below what a leak of even a few bytes
// per refresh would leave after a thousand of them.
constexpr std::size_t kHeapSlack = 4096;

TEST(RefreshSoakTest, AThousandRefreshesLeaveNothingBehind) {
  ForkedServer server;
  const test_support::RefusingPort refusing;
  TempDirectory directory;
  const std::string path = directory.path() + std::string(kListFileName);
  // Every eighth refresh finds the connection refused; the others take the server's answers in turn.
  int served = 0;
  const auto refresh = [&](int round) {
    const bool refused = round % 8 == 7;
    const RefreshReport report = RefreshList(
        {"127.0.0.1", refused ? refusing.port() : server.port(), directory.path()}, kListFileName);
    const Answer& answer = Answers()[served % Answers().size()];
    const RefreshOutcome outcome = refused ? RefreshOutcome::NoConnection : answer.outcome;
    const bool online = !refused && answer.online;
    served += !refused;
    EXPECT_EQ(OutcomeName(report.outcome), OutcomeName(outcome))
        << "refresh " << round << ": " << report.reason;
    EXPECT_EQ(report.online, online) << "refresh " << round;
    EXPECT_EQ(FileExists(path), online) << "refresh " << round;
  };

  for (int round = 0; round < kWarmUp; ++round) refresh(round);
  const Usage before = Measure();
  for (int round = kWarmUp; round < kWarmUp + kRefreshes && !HasFailure(); ++round) refresh(round);
  const Usage after = Measure();

  std::printf("soak: %d refreshes; descriptors %zu -> %zu, threads %zu -> %zu, heap %zu -> %zu bytes\n",
              kRefreshes, before.descriptors, after.descriptors, before.threads, after.threads,
              before.heap_bytes, after.heap_bytes);
  EXPECT_EQ(after.descriptors, before.descriptors);
  EXPECT_EQ(after.threads, before.threads);
  EXPECT_LE(after.heap_bytes, before.heap_bytes + kHeapSlack);
}

}  // namespace
}  // namespace quorvel
