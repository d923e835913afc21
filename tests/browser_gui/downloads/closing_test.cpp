// Closing the program's window while a download runs: it asks first; "no" keeps the program open with
// the download running, "yes" stops it, keeps what has arrived and its record for the next start, and
// closes. A paused download is no running one: neither the downloads window's close nor the
// program's asks about it, and both keep it.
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
#include "browser/downloads/downloads_window.h"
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

// Only downloads whose data flows are asked about. A paused one stays with its record through the
// downloads window's close, comes back with the next downloads window, and is kept through the
// program's end without a question.
TEST(ClosingWithDownloadsPaused, NeitherWindowAsksAndThePausedDownloadIsKept) {
  std::atomic<bool> finished{false};
  const std::string body = PatternBytes(1024 * 1024);
  LoopbackHttpServer server(LoopbackHttpServer::Routes{
      {"/client.exe", HeldAfter(kOctetStream, body, 64 * 1024, finished, std::chrono::seconds(30))},
      {"/small.bin", Whole(kOctetStream, body.substr(0, 1000))}});
  const std::string folder = DownloadFolderPath();
  EmptyFolder(folder);
  const std::string records = std::string(std::getenv("XDG_DATA_HOME")) + "/quorvel-search/downloads";
  const auto kept = [&] {
    EXPECT_EQ(FolderListing(folder).front(), "client.exe.part");
    EXPECT_EQ(FolderListing(records).size(), 1u);
  };

  auto* window = new TFrmSearchMain();
  window->Show();
  ASSERT_TRUE(RunUntil([&] { return window->Browser().View() != nullptr; }));
  DialogDriver save({{Kind::kSave, "Return"}});
  window->NavigateTo(server.Url("/client.exe"));
  ASSERT_TRUE(save.WaitUntilDone());
  Download* download = LastDownload();
  ASSERT_TRUE(RunUntil([&] { return download->Received() > 0 && download->CanPause(); }));
  download->Pause();
  ASSERT_TRUE(download->CanResume());
  EXPECT_EQ(DownloadManager::Instance().RunningCount(), 0u);

  // The downloads window's close: a question would be answered "no", and keep the window.
  DialogDriver not_asked({{Kind::kQuestion, "Escape"}});
  wxWindow* downloads = DownloadManager::Instance().Window();
  ASSERT_NE(downloads, nullptr);
  downloads->Close();
  ASSERT_TRUE(RunUntil([&] { return !IsTopLevel(downloads); }, 5000));
  EXPECT_FALSE(not_asked.Done()) << not_asked.SeenDialogs()[0].text;
  EXPECT_TRUE(download->CanResume());
  kept();

  // The next download's window lists it again, paused.
  DialogDriver next({{Kind::kSave, "Return"}});
  window->NavigateTo(server.Url("/small.bin"));
  ASSERT_TRUE(next.WaitUntilDone());
  ASSERT_TRUE(RunUntil([] { return LastDownload()->GetState() == Download::State::kEnded; }));
  ASSERT_NE(DownloadManager::Instance().Window(), nullptr);
  EXPECT_EQ(DownloadManager::Instance().Window()->Rows().size(), 2u);
  EXPECT_EQ(RowStatus(*download), "Paused: 64.0 KB of 1.0 MB");

  // The program's end asks nothing, and keeps it for the next start.
  DialogDriver not_asked_either({{Kind::kQuestion, "Escape"}});
  window->Close();
  ASSERT_TRUE(RunUntil([&] { return !IsTopLevel(window); }));
  EXPECT_FALSE(not_asked_either.Done()) << not_asked_either.SeenDialogs()[0].text;
  kept();

  finished = true;
  CloseDownloads();
  EXPECT_EQ(FolderListing(records).size(), 0u);
  std::filesystem::remove(ListFilePath());
}

}  // namespace
}  // namespace quorvel::testing
