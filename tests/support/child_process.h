#pragma once

#include <functional>
#include <string>

namespace quorvel::test_support {

struct ChildResult {
  int exit_code = -1;   // -1 when the child did not exit normally
  std::string message;  // what the child reported
};

// Runs `body` in a forked child process, for what must not touch the test process itself: another user
// id, resource limits. The child's return value becomes its exit code; `message` travels back through
// a pipe.
ChildResult RunInChild(const std::function<int(std::string& message)>& body);

// Makes the calling (child) process the unprivileged user nobody (uid and gid 65534).
bool BecomeNobody();

}  // namespace quorvel::test_support
