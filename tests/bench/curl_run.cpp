/*
 * Runs curl in a child process whose standard output is a pipe; the downloaded body goes to the
 * file, so the pipe carries only the transfer time.
 */
#include "tests/bench/curl_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace quorvel::bench {

bool RunCurl(const std::string& url, const std::string& file, double& wall_ms, double& transfer_ms) {
  int out[2];
  if (::pipe(out) != 0) return false;
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execlp("curl", "curl", "-s", "-o", file.c_str(), "-w", "%{time_total}", url.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string printed;
  char chunk[256];
  // Reads until end of file, which comes only once every write end is closed, hence the parent
  // closing its own copy first.
  for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) > 0;) printed.append(chunk, got);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // curl prints seconds: 0.250 becomes 250 ms.
  transfer_ms = std::atof(printed.c_str()) * 1000.0;
  // A child that could not start curl exits with 127 and so counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quorvel::bench
