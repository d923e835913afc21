#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace quorvel::test_support {

struct ChildResult {
  int exit_code = -1;   // -1 when the child did not exit normally
  std::string message;  // what the child reported
};

// Runs `body` in a forked child process, for what must not touch the test process itself: another user
// id, resource limits. The child's return value becomes its exit code; `message` travels back through
// a pipe. A child still running after `limit` is killed (exit code -1, the message says so).
ChildResult RunInChild(const std::function<int(std::string& message)>& body,
                       std::chrono::milliseconds limit = std::chrono::seconds(60));

// Makes the calling (child) process the unprivileged user nobody (uid and gid 65534).
bool BecomeNobody();

}  // namespace quorvel::test_support
