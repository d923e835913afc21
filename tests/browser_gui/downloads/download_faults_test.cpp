// A download that cannot be written: a disk that fills up while it runs, a download folder that takes
// no file. Each runs in a child run of this program with a file system of its own mounted over the
// download folder (downloads_test_main), so that even root meets the fault; the row says why in one
// line and nothing is left in the folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "browser/downloads/download_manager.h"
#include "dialog_driver.h"
#include "downloads_test_support.h"
#include "tests/browser_gui/pane_window.h"
#include "tests/support/loopback_http_server.h"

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
  // Downloads a megabyte into the mounted download folder through the real dialog; returns its row.
  std::string DownloadAMegabyte() {
    LoopbackHttpServer server(Whole(kOctetStream, PatternBytes(1024 * 1024)));
    PaneWindow window;
    DialogDriver dialog({{DialogDriver::Kind::kSave, "Return"}});
    window.Pane().NavigateTo(server.Url("/big.bin"));
    EXPECT_TRUE(dialog.WaitUntilDone());
    Download* download = WaitForLastDownloadEnd();
    const std::string status = download ? RowStatus(*download) : "(no download)";
    CloseDownloads();
    return status;
  }
};

TEST_F(DownloadsOnAFileSystemOfTheirOwn, DISABLED_AFullDisk) {
  ASSERT_STREQ(std::getenv(kTestMountVariable), "tmpfs:size=64k");
  const std::string status = DownloadAMegabyte();
  EXPECT_EQ(status.rfind("Failed: the file could not be written (", 0), 0u) << status;
  EXPECT_NE(status.find("No space left on device"), std::string::npos) << status;
  EXPECT_EQ(FolderListing(DownloadFolderPath()), std::vector<std::string>{});
}

TEST_F(DownloadsOnAFileSystemOfTheirOwn, DISABLED_AReadOnlyFolder) {
  ASSERT_STREQ(std::getenv(kTestMountVariable), "tmpfs:ro");
  EXPECT_EQ(DownloadAMegabyte(), "Failed: no file can be created in " + DownloadFolderPath() +
                                     " (Read-only file system); nothing was saved");
  EXPECT_EQ(FolderListing(DownloadFolderPath()), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvel::testing
