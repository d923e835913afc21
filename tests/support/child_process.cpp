/*
 * Runs a test body in a forked process and brings back its message through a pipe and its return
 * value through the exit status. The parent reads the pipe until it ends or time runs out, and
 * only then reaps the child. A body can give up root there without changing the test process.
 */
#include "tests/support/child_process.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace quorvel::test_support {

ChildResult RunInChild(const std::function<int(std::string& message)>& body,
                       std::chrono::milliseconds limit) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    std::string message;
    int code = 0;
    try {
      code = body(message);
    } catch (const std::exception& error) {
      message = std::string("unexpected exception: ") + error.what();
      code = 100;
    }
    for (std::string_view rest = message; !rest.empty();) {
      const ssize_t written = ::write(channel[1], rest.data(), rest.size());
      if (written <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    ::_exit(code);
  }
  ::close(channel[1]);
  ChildResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool killed = false;
  char chunk[4096];
  for (;;) {
    // Worked out afresh each round, so neither a message arriving in pieces nor an interrupted
    // call extends the limit.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{channel[0], POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&wait, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      // A body still running at the limit: the test fails instead of waiting on it.
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    const ssize_t got = ::read(channel[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.message.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  // Reaping follows reading because a child whose message exceeds the pipe's capacity stays
  // blocked in write, and cannot exit, until someone reads it.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (killed) {
    result.message += "(killed after " + std::to_string(limit.count()) + " ms)";
  } else if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

// Groups and gid change first, since after setuid the process no longer has the right to change
// them.
bool BecomeNobody() {
  const gid_t groups[] = {65534};
  return ::setgroups(1, groups) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

}  // namespace quorvel::test_support
