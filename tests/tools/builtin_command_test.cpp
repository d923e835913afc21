/*
 * Runs the builtin command and compares its output with the resource FindResource returns here,
 * taken by pointer and size so that a zero byte would not end the comparison; an extra argument
 * must give exit code 2 and no output.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/builtin/builtin_content.h"
#include "tests/tools/run_sitelist.h"

namespace quorvel {
namespace {

TEST(BuiltinCommand, WritesTheBuiltInListCopyByteForByte) {
  const auto copy = FindResource("DownFile", "Website_sffb");
  const test_support::ProgramRun run = RunSitelist({"builtin"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, std::string(reinterpret_cast<const char*>(copy.data()), copy.size()));
}

TEST(BuiltinCommand, ExtraArgumentsGiveUsageAndNoOutput) {
  const test_support::ProgramRun run = RunSitelist({"builtin", "extra"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace quorvel
