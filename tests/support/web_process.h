#pragma once

#include <sys/types.h>

#include <vector>

namespace quorvel::test_support {

// The engine's page processes below `ancestor` (the calling process unless told), found through
// /proc: the sandbox puts its own processes between us and them, so a parent-only look misses them.
// For tests that end a page process as the system does when it runs out of memory.
std::vector<pid_t> EnginePageProcesses(pid_t ancestor = 0);

}  // namespace quorvel::test_support
