// Closing the program's window while a download runs: it asks first; "no" keeps the program open with
// the download running, "yes" cancels it, removes its temporary file and closes.
#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/UMain.h"
#include "browser/downloads/download_manager.h"
#include "core/common/program_dir.h"
#include "dialog_driver.h"
#include "downloads_test_support.h"
#include "tests/browser_gui/run_until.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;
using Kind = DialogDriver::Kind;

bool IsTopLevel(wxWindow* window) { return wxTopLevelWindows.Find(window) != nullptr; }

TEST(ClosingWithDownloadsRunning, AsksFirstNoKeepsTheProgramOpenYesCancelsThem) {
  // The first piece, then the rest held until the test ends.
  std::atomic<bool> finished{false};
  const std::string body = PatternBytes(1024 * 1024);
  LoopbackHttpServer server(HeldAfter(kOctetStream, body, 64 * 1024, finished, std::chrono::seconds(30)));
  const std::string folder = DownloadFolderPath();
  EmptyFolder(folder);

  auto* window = new TFrmSearchMain();
  window->Show();
  ASSERT_TRUE(RunUntil([&] { return window->Browser().View() != nullptr; }));
  DialogDriver save({{Kind::kSave, "Return"}});
  window->NavigateTo(server.Url("/client.exe"));
  ASSERT_TRUE(save.WaitUntilDone());
  ASSERT_TRUE(RunUntil([] { return DownloadManager::Instance().RunningCount() == 1; }));
  Download* download = LastDownload();
  ASSERT_TRUE(RunUntil([&] { return download->Received() > 0; }));

  // "No", the answer the question gives by default.
  DialogDriver no({{Kind::kQuestion, "Return"}});
  window->Close();
  ASSERT_TRUE(no.Done()) << "closing did not ask";
  EXPECT_EQ(no.SeenDialogs()[0].text, "A download is still running. Cancel it?");
  EXPECT_TRUE(IsTopLevel(window) && window->IsShown());
  EXPECT_EQ(download->GetState(), Download::State::kRunning);
  EXPECT_NE(DownloadManager::Instance().Window(), nullptr);
  EXPECT_EQ(download->PartPath(), folder + "/client.exe.part");
  EXPECT_EQ(FolderListing(folder),
            (std::vector<std::string>{"client.exe.part", "client.exe.part.wkdownload"}));

  // "Yes".
  DialogDriver yes({{Kind::kQuestion, "alt+y"}});
  window->Close();
  ASSERT_TRUE(yes.Done()) << "closing did not ask";
  // Cancelled by the time the close returns; the download leaves with the downloads window, which
  // goes with the program's window.
  EXPECT_EQ(download->GetState(), Download::State::kEnded);
  EXPECT_EQ(download->Outcome()->kind, DownloadOutcome::Kind::kCancelled);
  ASSERT_TRUE(RunUntil([&] { return !IsTopLevel(window); }));
  EXPECT_EQ(DownloadManager::Instance().Window(), nullptr);
  EXPECT_EQ(FolderListing(folder), std::vector<std::string>{});

  finished = true;
  std::filesystem::remove(ListFilePath());
}

}  // namespace
}  // namespace quorvel::testing
