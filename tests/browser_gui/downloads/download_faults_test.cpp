// A download that cannot be written: a disk that fills up while it runs, a download folder that takes
// no file. Each runs in a child run of this program with a file system of its own mounted over the
// download folder (downloads_test_main), so that even root meets the fault; the row says why in one
// line and nothing is left in the folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/downloads/download_manager.h"
#include "dialog_driver.h"
#include "downloads_test_support.h"
#include "tests/browser_gui/pane_window.h"
#include "tests/browser_gui/run_until.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_directory.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

TEST(DownloadFaults, AFullDiskAndAFolderThatTakesNoFileSayWhyAndLeaveNothing) {
  const struct {
    std::string test;
    std::string mount;
  } cases[] = {
      {"DownloadsOnAFileSystemOfTheirOwn.DISABLED_AFullDisk", "tmpfs:size=64k"},
      {"DownloadsOnAFileSystemOfTheirOwn.DISABLED_AReadOnlyFolder", "tmpfs:ro"},
  };
  for (const auto& c : cases) {
    const test_support::ChildResult child = RunSelfWithMount(c.test, c.mount);
    if (child.exit_code == kMountRefused) GTEST_SKIP() << child.message;
    EXPECT_EQ(child.exit_code, 0) << c.test << ":\n" << child.message;
    EXPECT_NE(child.message.find("[  PASSED  ] 1 test."), std::string::npos) << child.message;
  }
}

// Run only by the test above, in a child with its file system mounted.
class DownloadsOnAFileSystemOfTheirOwn : public ::testing::Test {
 protected:
  struct Run {
    std::string status;  // the row's line
    std::string part;    // the program's temporary file, while the download ran
    bool part_existed = false;
  };
  // Downloads a megabyte into the mounted download folder through the real dialog. The first 32 KB
  // (which fit) arrive before the rest, so that the temporary file is looked at while it must exist.
  Run DownloadAMegabyte() {
    std::atomic<bool> release{false};
    LoopbackHttpServer server(HeldAfter(kOctetStream, PatternBytes(1024 * 1024), 32 * 1024, release));
    PaneWindow window;
    DialogDriver dialog({{DialogDriver::Kind::kSave, "Return"}});
    window.Pane().NavigateTo(server.Url("/big.bin"));
    EXPECT_TRUE(dialog.WaitUntilDone());
    Run run;
    Download* download = LastDownload();
    if (download && RunUntil([&] {
          return download->GetState() == Download::State::kEnded || download->Received() >= 32 * 1024;
        })) {
      run.part = download->PartPath();
      run.part_existed = !run.part.empty() && test_support::FileExists(run.part);
    }
    release = true;
    download = WaitForLastDownloadEnd();
    run.status = download ? RowStatus(*download) : "(no download)";
    CloseDownloads();
    return run;
  }
};

TEST_F(DownloadsOnAFileSystemOfTheirOwn, DISABLED_AFullDisk) {
  ASSERT_STREQ(std::getenv(kTestMountVariable), "tmpfs:size=64k");
  const Run run = DownloadAMegabyte();
  EXPECT_EQ(run.status.rfind("Failed: the file could not be written (", 0), 0u) << run.status;
  EXPECT_NE(run.status.find("No space left on device"), std::string::npos) << run.status;
  EXPECT_EQ(run.part, DownloadFolderPath() + "/big.bin.part");
  EXPECT_TRUE(run.part_existed) << "the temporary file was not there while the download ran";
  EXPECT_FALSE(test_support::FileExists(run.part));
  EXPECT_EQ(FolderListing(DownloadFolderPath()), std::vector<std::string>{});
}

TEST_F(DownloadsOnAFileSystemOfTheirOwn, DISABLED_AReadOnlyFolder) {
  ASSERT_STREQ(std::getenv(kTestMountVariable), "tmpfs:ro");
  const Run run = DownloadAMegabyte();
  EXPECT_EQ(run.status, "Failed: no file can be created in " + DownloadFolderPath() +
                            " (Read-only file system); nothing was saved");
  // The folder refused the temporary file itself: the download never ran.
  EXPECT_EQ(run.part, "");
  EXPECT_EQ(FolderListing(DownloadFolderPath()), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvel::testing
