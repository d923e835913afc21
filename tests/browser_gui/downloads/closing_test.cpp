// Closing the program's window while a download runs: it asks first; "no" keeps the program open with
// the download running, "yes" stops it, keeps what has arrived and its record for the next start, and
// closes.
#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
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

TEST(ClosingWithDownloadsRunning, AsksFirstNoKeepsTheProgramOpenYesStopsThemKeepingWhatArrived) {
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
  EXPECT_EQ(no.SeenDialogs()[0].text,
            "A download is still running. Stop it? It can be resumed at the next start.");
  EXPECT_TRUE(IsTopLevel(window) && window->IsShown());
  EXPECT_EQ(download->GetState(), Download::State::kRunning);
  EXPECT_NE(DownloadManager::Instance().Window(), nullptr);
  EXPECT_EQ(download->PartPath(), folder + "/client.exe.part");
  EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"client.exe.part"});

  // "Yes".
  DialogDriver yes({{Kind::kQuestion, "alt+y"}});
  window->Close();
  ASSERT_TRUE(yes.Done()) << "closing did not ask";
  // Stopped by the time the close returns, not ended: what arrived stays, with the record that lists it
  // at the next start; the downloads window goes with the program's window.
  EXPECT_FALSE(download->Active());
  EXPECT_EQ(download->GetState(), Download::State::kRunning);
  ASSERT_TRUE(RunUntil([&] { return !IsTopLevel(window); }));
  EXPECT_EQ(DownloadManager::Instance().Window(), nullptr);
  EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"client.exe.part"});
  EXPECT_GE(FileBytes(folder + "/client.exe.part").size(), 64u * 1024);
  const std::string records = std::string(std::getenv("XDG_DATA_HOME")) + "/quorvel-search/downloads";
  EXPECT_EQ(FolderListing(records).size(), 1u);

  finished = true;
  CloseDownloads();
  EXPECT_EQ(FolderListing(records).size(), 0u);
  EXPECT_EQ(FolderListing(folder), std::vector<std::string>{});
  std::filesystem::remove(ListFilePath());
}

}  // namespace
}  // namespace quorvel::testing
