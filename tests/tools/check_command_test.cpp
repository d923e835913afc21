// Runs the built quorvel-sitelist on list files in a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_directory.h"
#include "tests/tools/run_sitelist.h"

namespace quorvel {
namespace {

using test_support::ProgramRun;
using test_support::TempDirectory;

// A list with something of every kind: comment, entries on both tabs, a cut name, a caption that needs
// JSON escapes, a byte that is no GBK character, a skipped line, and an entry after the empty line.
const std::string kList =
    ";\xB5\xD8\xD6\xB7\xC1\xD0\xB1\xED\r\n"                     // ;地址列表
    "\xD6\xD0\xCE\xC4=www.a.com=0=1\r\n"                        // 中文
    "\"Tab\tand \"\"quote\"\" \\\"=b.com=-1=0\r\n"              // quoted, with a tab
    "0123456789012345678901234567890123456789=c.com=2=$10\r\n"  // 40 bytes
    "bad\xFF=d.com=x=0\r\n"
    "only=two\r\n"
    "\r\n"
    "after=e.com=0=0\r\n";

// Compares the whole report, so a change in field order, spacing or numbering fails here. The hex
// fields hold the raw GBK bytes, while caption is UTF-8 for reading.
TEST(CheckCommandTest, JsonShowsEveryLineTheProgramReads) {
  const TempDirectory dir;
  const ProgramRun run = RunSitelist({"check", "--json", dir.Write("list.txt", kList)});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(
      run.out,
      "{\"entries\":["
      "{\"line\":2,\"tab\":1,\"caption\":\"中文\",\"caption_hex\":\"d6d0cec4\",\"name_hex\":\"d6d0cec4\","
      "\"url_hex\":\"7777772e612e636f6d\",\"category\":0,\"access\":1},"
      "{\"line\":3,\"tab\":2,\"caption\":\"Tab\\tand \\\"quote\\\" \\\\\","
      "\"caption_hex\":\"54616209616e64202271756f746522205c\",\"name_hex\":"
      "\"54616209616e64202271756f746522205c\","
      "\"url_hex\":\"622e636f6d\",\"category\":-1,\"access\":0},"
      "{\"line\":4,\"tab\":2,\"caption\":\"0123456789012345678901234567890123456789\","
      "\"caption_hex\":\"30313233343536373839303132333435363738393031323334353637383930313233343536373839\","
      "\"name_hex\":\"30313233343536373839303132333435363738393031323334353637383930\","
      "\"url_hex\":\"632e636f6d\",\"category\":2,\"access\":16},"
      "{\"line\":5,\"tab\":1,\"caption\":\"bad\xEF\xBF\xBD\",\"caption_hex\":\"626164ff\","
      "\"name_hex\":\"626164ff\",\"url_hex\":\"642e636f6d\",\"category\":0,\"access\":0}"
      "],\"skipped\":[{\"line\":1,\"reason\":\"comment\"},{\"line\":6,\"reason\":\"too few fields\"}],"
      "\"end\":{\"line\":7,\"reason\":\"empty line\"}}\n");
}

TEST(CheckCommandTest, JsonTellsTheEndOfTheFile) {
  const TempDirectory dir;
  // The option comes after the file here and before it in the test above; both orders must work.
  const ProgramRun run = RunSitelist({"check", dir.Write("list.txt", "a=b=0=0\nshort"), "--json"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "{\"entries\":[{\"line\":1,\"tab\":1,\"caption\":\"a\",\"caption_hex\":\"61\",\"name_hex\":\"61\","
      "\"url_hex\":\"62\",\"category\":0,\"access\":0}],"
      "\"skipped\":[{\"line\":2,\"reason\":\"too few fields\"}],\"end\":{\"line\":3,\"reason\":\"end of "
      "file\"}}\n");
}

TEST(CheckCommandTest, TextReportShowsEntriesWarningsAndTheEnd) {
  const TempDirectory dir;
  const ProgramRun run = RunSitelist({"check", dir.Write("list.txt", kList)});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const char* expected_lines[] = {
      "line 1: comment\n",
      "line 2: entry on tab 1: name \"中文\", address \"www.a.com\", category 0, access 1\n",
      "line 4: entry on tab 2: name \"0123456789012345678901234567890123456789\"",
      "warning: the name is 40 bytes long; the record keeps its first 31: "
      "\"0123456789012345678901234567890\"",
      "line 6: skipped: too few fields",
      "line 7: end of the list: empty line",
      "4 entries (2 on tab 1, 2 on tab 2), 1 comment, 1 line skipped\n",
  };
  for (const char* line : expected_lines)
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  EXPECT_EQ(run.out.find("e.com"), std::string::npos);
}

TEST(CheckCommandTest, TextReportWarnsOfBlankSplitAndCutAddress) {
  const TempDirectory dir;
  // The blank in the first line splits the name, which shifts every later field by one: "my" is
  // the name, "site" the address, and "a.com" lands in the category, where it reads as 0. The
  // second address is 64 bytes, one more than the 63 that are kept.
  const std::string list = "my site=a.com=0=0\r\nx=" + std::string(64, 'u') + "=1=1\r\n";
  const ProgramRun run = RunSitelist({"check", dir.Write("list.txt", list)});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("line 1: entry on tab 1: name \"my\", address \"site\", category 0, access 0\n"
                         "  warning: a blank separated two fields"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("warning: the address is 64 bytes long and is cut to its first 63 bytes"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("line 3: end of the list: end of file"), std::string::npos) << run.out;
}

TEST(CheckCommandTest, UnreadableFileExitsWithOneAndTheLoadersMessage) {
  const TempDirectory dir;
  ProgramRun run = RunSitelist({"check", "--json", dir.path() + "missing.txt"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("File not found"), std::string::npos) << run.err;

  // The second case is a file that exists and is well formed, so only the lock can make the
  // command fail.
  const std::string path = dir.Write("locked.txt", "a=b=0=0\r\n");
  const int writer = ::open(path.c_str(), O_RDWR);
  // An flock lock belongs to the open file description, so it also blocks the program, which opens
  // the file anew. ASSERT stops the test if the lock is not held, since the run would then prove
  // nothing.
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  run = RunSitelist({"check", path});
  ::close(writer);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  // On Linux 11 is EAGAIN, the error of a non-blocking flock on a file locked elsewhere. The lock
  // must last until the run is over, so the descriptor is closed only after it.
  EXPECT_NE(run.err.find("I/O error 11"), std::string::npos) << run.err;
}

TEST(CheckCommandTest, WrongUsageExitsWithTwoAndTheUsage) {
  const TempDirectory dir;
  const std::string file = dir.Write("list.txt", "a=b=0=0");
  // In turn: no file, an option without a file, two files, an unknown option, an unknown command
  // and no command at all. The file itself is a valid list, so the arguments alone cause the
  // failure.
  const std::vector<std::vector<std::string>> wrong = {
      {"check"}, {"check", "--json"}, {"check", file, file}, {"check", "--xml", file}, {"checks", file}, {}};
  for (const auto& args : wrong) {
    const ProgramRun run = RunSitelist(args);
    EXPECT_EQ(run.exit_code, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(run.out, "") << ::testing::PrintToString(args);
    EXPECT_NE(run.err.find("usage: quorvel-sitelist check [--json] FILE"), std::string::npos)
        << ::testing::PrintToString(args) << run.err;
  }
}

TEST(CheckCommandTest, HelpExplainsTheListFormat) {
  const ProgramRun run = RunSitelist({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  // Help that was asked for goes to standard output with exit code 0, unlike the usage after a
  // mistake, which goes to standard error with 2.
  for (const char* topic :
       {"name=address=category=access", "GBK", "first empty line", "double quotes", "31 bytes"}) {
    EXPECT_NE(run.out.find(topic), std::string::npos) << topic;
  }
}

}  // namespace
}  // namespace quorvel
