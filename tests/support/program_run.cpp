/*
 * Runs a program to its end or to a time limit and collects its two outputs and exit code. The
 * parent reads both pipes until they close, then waits for the process, with one deadline over
 * both phases. Failing to make the pipes returns a default ProgramRun.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel::test_support {

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                      std::chrono::milliseconds limit) {
  ProgramRun run;
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return run;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return run;
  }
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The copies dup2 makes are not close-on-exec, so the program keeps its standard streams while
    // the original pipe ends close at execv.
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  // Both outputs at once, so that a program filling one pipe never waits on the other.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd outputs[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  bool killed = false;
  // Counts the pipes not yet at their end. A process the program started can hold them open after
  // the program itself has ended; the deadline bounds that too.
  for (int open = 2; open > 0;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    const int ready = ::poll(outputs, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (outputs[i].fd < 0 || outputs[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(outputs[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        texts[i]->append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(outputs[i].fd);
        // poll ignores a negative descriptor, so the other output can be waited for alone.
        outputs[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& output : outputs) {
    if (output.fd >= 0) ::close(output.fd);
  }
  // The outputs are closed once the program ends; one that closes them and lives on is still bounded.
  int status = 0;
  for (;;) {
    // After SIGKILL the end is certain, so the wait may block. Otherwise it looks every 5 ms, so
    // that the deadline can still be applied.
    const pid_t ended = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    if (ended == 0 && std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      killed = true;
    } else if (ended == 0) {
      ::usleep(5000);
    }
  }
  if (killed) {
    run.err += "\n(killed after " + std::to_string(limit.count()) + " ms)";
  } else if (WIFEXITED(status)) {
    // A program ended by a signal of its own leaves exit_code at its default.
    run.exit_code = WEXITSTATUS(status);
  }
  return run;
}

}  // namespace quorvel::test_support
