// A download that cannot be written: a disk that fills up while it runs, a download folder that takes
// no file. Each runs in a child run of this program with a file system of its own mounted over the
// download folder (downloads_test_main), so that even root meets the fault. A full disk stops the
// download with that reason and keeps what was written, so that Resume finishes it once there is room;
// a folder that takes no file says why and leaves nothing.
#include <gtest/gtest.h>
#include <wx/button.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/downloads/download_manager.h"
#include "browser/downloads/downloads_window.h"
#include "dialog_driver.h"
#include "downloads_test_support.h"
#include "tests/browser_gui/pane_window.h"
#include "tests/browser_gui/run_until.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/range_file.h"
#include "tests/support/temp_directory.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

TEST(DownloadFaults, AFullDiskStopsAndResumesOnceThereIsRoomAFolderThatTakesNoFileLeavesNothing) {
  const struct {
    std::string test;
    std::string mount;
  } cases[] = {
      {"DownloadsOnAFileSystemOfTheirOwn.DISABLED_AFullDisk", "tmpfs:size=2m"},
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
  // The program's own request pauses after its first 32 KB, while the test fills the disk.
  const std::string body_ = PatternBytes(1024 * 1024);
  test_support::RangeFile file_{
      body_, {{}, {test_support::TryFault::Kind::kPauseAfter, 32 * 1024, std::chrono::milliseconds(1500)}}};
  LoopbackHttpServer server_{file_.Responder()};
};

TEST_F(DownloadsOnAFileSystemOfTheirOwn, DISABLED_AFullDisk) {
  ASSERT_STREQ(std::getenv(kTestMountVariable), "tmpfs:size=2m");
  PaneWindow window;
  DialogDriver dialog({{DialogDriver::Kind::kSave, "Return"}});
  window.Pane().NavigateTo(server_.Url("/big.bin"));
  ASSERT_TRUE(dialog.WaitUntilDone());
  Download* download = LastDownload();
  ASSERT_NE(download, nullptr);
  // The whole file fitted when its answer came; another file takes the room meanwhile.
  ASSERT_TRUE(RunUntil([&] { return download->Received() >= 32 * 1024; }));
  const std::string filler = DownloadFolderPath() + "/filler";
  {
    std::ofstream fill(filler, std::ios::binary);
    const std::string block(64 * 1024, 'f');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  ASSERT_TRUE(RunUntil([&] { return download->CanResume(); }, 20000)) << RowStatus(*download);
  const std::string status = RowStatus(*download);
  EXPECT_TRUE(status.starts_with("Stopped (the disk is full): ")) << status;
  EXPECT_TRUE(status.ends_with(" of 1.0 MB kept")) << status;
  // What was written is kept: the part of the file that fitted, as the server sent it.
  const std::string kept = FileBytes(download->PartPath());
  ASSERT_GT(kept.size(), 0u);
  EXPECT_TRUE(kept == body_.substr(0, kept.size()));
  EXPECT_EQ(FolderListing(DownloadFolderPath()), (std::vector<std::string>{"big.bin.part", "filler"}));

  // Room is made; Resume, pressed in its row, goes on from there.
  ASSERT_EQ(std::remove(filler.c_str()), 0);
  wxButton* resume = DownloadManager::Instance().Window()->Rows().back()->PauseButton();
  ASSERT_EQ(resume->GetLabel(), "Resume");
  ASSERT_TRUE(RunUntil([&] { return resume->IsShownOnScreen(); }));
  ASSERT_TRUE(MoveMouseTo(resume->GetScreenPosition() + resume->GetSize() / 2));
  ASSERT_TRUE(Xdotool("click 1"));
  ASSERT_TRUE(RunUntil([&] { return download->GetState() == Download::State::kEnded; }, 20000))
      << RowStatus(*download);
  EXPECT_EQ(RowStatus(*download), "Saved as " + DownloadFolderPath() + "/big.bin");
  EXPECT_EQ(FileSha256(DownloadFolderPath() + "/big.bin"), Sha256(body_));
  const auto heads = file_.RequestHeads();
  EXPECT_EQ(test_support::RequestHeader(heads.back(), "Range"), "bytes=" + std::to_string(kept.size()) + "-");
  CloseDownloads();
}

TEST_F(DownloadsOnAFileSystemOfTheirOwn, DISABLED_AReadOnlyFolder) {
  ASSERT_STREQ(std::getenv(kTestMountVariable), "tmpfs:ro");
  PaneWindow window;
  DialogDriver dialog({{DialogDriver::Kind::kSave, "Return"}});
  window.Pane().NavigateTo(server_.Url("/big.bin"));
  ASSERT_TRUE(dialog.WaitUntilDone());
  Download* download = WaitForLastDownloadEnd();
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(RowStatus(*download), "Failed: no file can be created in " + DownloadFolderPath() +
                                      " (Read-only file system); nothing was saved");
  // The folder refused the temporary file itself: the download never ran.
  EXPECT_EQ(download->PartPath(), "");
  EXPECT_EQ(FolderListing(DownloadFolderPath()), std::vector<std::string>{});
  CloseDownloads();
}

}  // namespace
}  // namespace quorvel::testing
