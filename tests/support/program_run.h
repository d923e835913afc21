#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quorvel::test_support {

struct ProgramRun {
  int exit_code = -1;  // -1 when the program did not exit normally (or could not be started)
  std::string out;     // what it wrote to its standard output
  std::string err;     // and to its standard error
};

// Runs the program at `path` with `args`, as a user runs it from a shell, with nothing on its standard
// input, and collects everything it writes. A program still running after `limit` is killed, so a run
// that hangs fails its test instead of holding it until ctest's limit.
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                      std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace quorvel::test_support
