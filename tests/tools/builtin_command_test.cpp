#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "core/builtin/builtin_content.h"

namespace quorvel {
namespace {

struct ToolRun {
  int exit_code = -1;
  std::string out;
};

// Runs quorvel-sitelist with `arguments` (standard error dropped) and collects its standard output.
ToolRun RunSitelist(const std::string& arguments) {
  ToolRun run;
  const std::string command = std::string("'") + SITELIST_PATH + "' " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

TEST(BuiltinCommand, WritesTheBuiltInListCopyByteForByte) {
  const auto copy = FindResource("DownFile", "Website_sffb");
  const ToolRun run = RunSitelist("builtin");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, std::string(reinterpret_cast<const char*>(copy.data()), copy.size()));
}

TEST(BuiltinCommand, ExtraArgumentsGiveUsageAndNoOutput) {
  const ToolRun run = RunSitelist("builtin extra");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace quorvel
