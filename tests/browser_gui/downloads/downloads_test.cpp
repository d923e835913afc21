// Downloads as a user meets them in the pane: the desktop's save dialog first, in the download
// folder with the server's name; a row that follows the download; the whole file or nothing.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <wx/button.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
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

using std::chrono::milliseconds;
using test_support::LoopbackHttpServer;
using test_support::ServerScript;
using test_support::ServerStep;
using Kind = DialogDriver::Kind;

// 登录器.exe as these sites send it: GBK bytes.
const std::string kGbkName = "\xb5\xc7\xc2\xbc\xc6\xf7.exe";
// The name offered for it: libsoup 3 hands the engine the header with each run of bytes that are
// not UTF-8 replaced, so only what is left of the name can be offered there.
#ifndef SOUP_MAJOR_VERSION
#error "the engine's HTTP library says no version"
#elif SOUP_MAJOR_VERSION >= 3
const std::string kGbkNameOffered = "_\xC2\xBC_.exe";
#else
const std::string kGbkNameOffered = "登录器.exe";
#endif
const std::string kBody = PatternBytes(300 * 1024);

// The body in pieces with pauses between them, so that a test can act while it runs.
ServerScript Slowly(const std::string& headers, const std::string& body, std::size_t piece,
                    milliseconds pause) {
  ServerScript script = {ServerStep::Send(Head(headers, body.size()))};
  for (std::size_t at = 0; at < body.size(); at += piece) {
    script.push_back(ServerStep::Send(body.substr(at, piece)));
    script.push_back(ServerStep::Pause(pause));
  }
  script.push_back(ServerStep::Close());
  return script;
}

// The body in chunks of `piece` bytes, with a pause after each: an answer that never says its length.
ServerScript Chunked(const std::string& headers, const std::string& body, std::size_t piece) {
  ServerScript script = {
      ServerStep::Send("HTTP/1.1 200 OK\r\n" + headers + "Transfer-Encoding: chunked\r\n\r\n")};
  for (std::size_t at = 0; at < body.size(); at += piece) {
    const std::string chunk = body.substr(at, piece);
    char size[20];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    script.push_back(ServerStep::Send(size + chunk + "\r\n"));
    script.push_back(ServerStep::Pause(milliseconds(10)));
  }
  script.push_back(ServerStep::Send("0\r\n\r\n"));
  script.push_back(ServerStep::Close());
  return script;
}

// The body without a length or chunks, in pieces: the close is its end.
ServerScript EndedByClose(const std::string& headers, const std::string& body, std::size_t piece) {
  ServerScript script = {ServerStep::Send("HTTP/1.1 200 OK\r\n" + headers + "Connection: close\r\n\r\n")};
  for (std::size_t at = 0; at < body.size(); at += piece) {
    script.push_back(ServerStep::Send(body.substr(at, piece)));
    script.push_back(ServerStep::Pause(milliseconds(10)));
  }
  script.push_back(ServerStep::Close());
  return script;
}

const std::string kAttachment =
    "Content-Type: application/x-msdownload\r\nContent-Disposition: attachment; filename=\"" + kGbkName +
    "\"\r\n";

class DownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override { EmptyFolder(DownloadFolderPath()); }
  void TearDown() override {
    CloseDownloads();
    EmptyFolder(DownloadFolderPath());
  }

  const std::string folder_ = DownloadFolderPath();
};

TEST_F(DownloadsTest, AnAttachmentAndAnOctetStreamAskInTheDownloadFolderAndSaveTheWholeFile) {
  LoopbackHttpServer server(LoopbackHttpServer::Routes{
      {"/get?id=7", Whole(kAttachment, kBody)},
      {"/files/patch.rar", Whole(kOctetStream, kBody)},
      {"/chunked.bin", Chunked(kOctetStream, kBody, 40000)},
      {"/until-close.bin", EndedByClose(kOctetStream, kBody, 40000)},
      {"/cartoon",
       Whole(kOctetStream + "Content-Disposition: attachment; filename=\"Tom&Jerry.zip\"\r\n", kBody)},
      {"/links.html",
       test_support::Page("text/html",
                          "<html><body style='margin:0'><a href='/files/patch.rar' style='display:block;"
                          "width:100%;height:600px'>patch</a></body></html>")},
      {"/chinese.bin", Whole(kOctetStream, kBody)},
  });
  PaneWindow window;
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string how;
    std::function<void()> start;
    std::string name;
    std::string source = "from 127.0.0.1:";
  } cases[] = {
      {"an attachment with a GBK name, opened as an entry's address",
       [&] { window.Pane().NavigateTo(server.Url("/get?id=7")); }, kGbkNameOffered},
      {"an octet-stream without attachment, a link clicked on a page",
       [&] {
         window.Pane().NavigateTo(server.Url("/links.html"));
         ASSERT_TRUE(window.WaitForLoads(window.loads + 1));
         ASSERT_TRUE(MoveMouseTo(ScreenPoint(window.View(), wxPoint(100, 100))));
         ASSERT_TRUE(Xdotool("click 1"));
       },
       "patch.rar"},
      {"an answer in chunks, without a length", [&] { window.Pane().NavigateTo(server.Url("/chunked.bin")); },
       "chunked.bin"},
      {"an answer without a length, ended by the close",
       [&] { window.Pane().NavigateTo(server.Url("/until-close.bin")); }, "until-close.bin"},
      // The row shows the name as the server gave it: a `&` is no mark of an access key.
      {"a name with an ampersand", [&] { window.Pane().NavigateTo(server.Url("/cartoon")); },
       "Tom&Jerry.zip"},
      // The row names the site as the user knows it: a Chinese host in Chinese, not in its ASCII form.
      {"a file on a Chinese host",
       [&] { window.Pane().NavigateTo("http://xn--fiq228c.localhost:" + port + "/chinese.bin"); }, "chinese.bin",
       "from 中文.localhost:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::size_t downloads_before = DownloadManager::Instance().Downloads().size();
    DialogDriver dialog({{Kind::kSave, "Return"}});
    c.start();
    ASSERT_TRUE(dialog.WaitUntilDone());
    EXPECT_EQ(dialog.SeenDialogs()[0].folder, folder_);
    EXPECT_EQ(dialog.SeenDialogs()[0].name, c.name);

    Download* download = WaitForLastDownloadEnd();
    ASSERT_NE(download, nullptr);
    ASSERT_GT(DownloadManager::Instance().Downloads().size(), downloads_before);
    const std::string path = folder_ + "/" + c.name;
    EXPECT_EQ(RowName(*download), c.name);
    EXPECT_EQ(RowSource(*download), c.source + port);
    EXPECT_EQ(RowStatus(*download), "Saved as " + path);
    EXPECT_TRUE(FileBytes(path) == kBody) << "the saved file differs from what the server sent";
  }
  std::vector<std::string> saved = {"Tom&Jerry.zip", "chinese.bin", "chunked.bin", "patch.rar", "until-close.bin",
                                    kGbkNameOffered};
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(FolderListing(folder_), saved);
  // The pane still shows the page the link was on: a download is no navigation.
  EXPECT_EQ(window.Url(), server.Url("/links.html"));
}

TEST_F(DownloadsTest, AFileOfThatNameIsKeptUntilTheUserConfirmsTheReplacement) {
  LoopbackHttpServer server(LoopbackHttpServer::Routes{{"/client.zip", Whole(kOctetStream, kBody)}});
  const std::string path = folder_ + "/client.zip";
  test_support::WriteWholeFile(path, "earlier copy");
  PaneWindow window;
  const auto earlier_copy_untouched = [&] {
    EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"client.zip"});
    EXPECT_EQ(FileBytes(path), "earlier copy");
  };

  // "No" to replacing it, then Cancel in the dialog: the download ends and the folder is as it was.
  DialogDriver refused({{Kind::kSave, "Return"},
                        {Kind::kQuestion, "Escape", earlier_copy_untouched},
                        {Kind::kSave, "Escape"}});
  window.Pane().NavigateTo(server.Url("/client.zip"));
  ASSERT_TRUE(refused.WaitUntilDone());
  EXPECT_NE(refused.SeenDialogs()[1].text.find("client.zip"), std::string::npos)
      << refused.SeenDialogs()[1].text;
  Download* download = WaitForLastDownloadEnd();
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->Outcome()->kind, DownloadOutcome::Kind::kCancelled);
  EXPECT_FALSE(download->Shown()) << "a download the user cancelled in the dialog has no row";
  EXPECT_EQ(DownloadManager::Instance().Window(), nullptr);
  earlier_copy_untouched();

  // "Yes": only now is the earlier copy replaced, by the whole new file.
  DialogDriver confirmed({{Kind::kSave, "Return"}, {Kind::kQuestion, "Return", earlier_copy_untouched}});
  window.Pane().NavigateTo(server.Url("/client.zip"));
  ASSERT_TRUE(confirmed.WaitUntilDone());
  download = WaitForLastDownloadEnd();
  EXPECT_EQ(RowStatus(*download), "Saved as " + path);
  EXPECT_TRUE(FileBytes(path) == kBody);
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"client.zip"});
  // The engine's request for each, and the program's own for the one it saved.
  EXPECT_EQ(server.RequestedPaths().size(), 3u);
}

TEST_F(DownloadsTest, CancellingHalfWayLeavesTheFolderAsItWas) {
  const std::string body = PatternBytes(2 * 1024 * 1024);
  LoopbackHttpServer server(
      LoopbackHttpServer::Routes{{"/slow.zip", Slowly(kOctetStream, body, 32 * 1024, milliseconds(100))}});
  const std::string path = folder_ + "/slow.zip";
  test_support::WriteWholeFile(path, "earlier copy");
  PaneWindow window;
  DialogDriver dialog({{Kind::kSave, "Return"}, {Kind::kQuestion, "Return"}});
  window.Pane().NavigateTo(server.Url("/slow.zip"));
  ASSERT_TRUE(dialog.WaitUntilDone());

  // Half way: the data goes into the temporary file, the earlier copy is still there, the row counts.
  Download* download = LastDownload();
  ASSERT_TRUE(RunUntil([&] { return download->Received() >= 256 * 1024; }));
  EXPECT_EQ(download->GetState(), Download::State::kRunning);
  // The program's own temporary file is NAME.part, made when the user chose the name, and the
  // program's own transfer writes it.
  EXPECT_EQ(download->PartPath(), path + ".part");
  EXPECT_EQ(FolderListing(folder_), (std::vector<std::string>{"slow.zip", "slow.zip.part"}));
  EXPECT_EQ(FileBytes(path), "earlier copy");
  ASSERT_TRUE(RunUntil([&] { return RowStatus(*download).find(" of 2.0 MB, ") != std::string::npos; }))
      << RowStatus(*download);

  // The row's Cancel button, clicked.
  DownloadsWindow* downloads = DownloadManager::Instance().Window();
  ASSERT_NE(downloads, nullptr);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(downloads->GetHandle()); }));
  wxButton* cancel = downloads->Rows().back()->Button();
  EXPECT_EQ(cancel->GetLabel(), "Cancel");
  ASSERT_TRUE(MoveMouseTo(cancel->GetScreenPosition() + cancel->GetSize() / 2));
  ASSERT_TRUE(Xdotool("click 1"));
  ASSERT_TRUE(RunUntil([&] { return download->GetState() == Download::State::kEnded; }));
  EXPECT_LT(download->Received(), body.size());
  EXPECT_EQ(RowStatus(*download), "Cancelled; nothing was saved");
  EXPECT_FALSE(downloads->Rows().back()->Button()->IsShown()) << "nothing saved, no folder to open";
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"slow.zip"});
  EXPECT_EQ(FileBytes(path), "earlier copy");
}

TEST_F(DownloadsTest, ACutInTheMiddleIsResumedByItselfFromTheByteItReached) {
  const std::string body = PatternBytes(3 * 1024 * 1024);
  // The engine's request, then the program's own, which is reset half way, then its resume.
  test_support::RangeFile file(body, {{}, {test_support::TryFault::Kind::kCutAfter, body.size() / 2}});
  LoopbackHttpServer server(file.Responder());
  PaneWindow window;
  DialogDriver dialog({{Kind::kSave, "Return"}});
  window.Pane().NavigateTo(server.Url("/client.exe"));
  ASSERT_TRUE(dialog.WaitUntilDone());
  Download* download = WaitForLastDownloadEnd();
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(RowStatus(*download), "Saved as " + folder_ + "/client.exe");
  EXPECT_EQ(FileSha256(folder_ + "/client.exe"), Sha256(body));
  const auto heads = file.RequestHeads();
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(test_support::RequestHeader(heads[2], "Range"), "bytes=" + std::to_string(body.size() / 2) + "-");
  EXPECT_EQ(test_support::RequestHeader(heads[2], "If-Range"), "\"v1\"");
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"client.exe"});
}

TEST_F(DownloadsTest, AServerThatCannotResumeStopsTheDownloadSaysWhyAndKeepsWhatArrived) {
  // Each answer sends the same first 40000 bytes of 100000 and closes: the tries bring nothing more.
  const std::string head = Head(kOctetStream, 100000);
  LoopbackHttpServer server(LoopbackHttpServer::Routes{
      {"/closed.zip",
       {ServerStep::Send(head + kBody.substr(0, 40000)), ServerStep::Pause(milliseconds(100)),
        ServerStep::Close()}},
  });
  PaneWindow window;
  DialogDriver dialog({{Kind::kSave, "Return"}});
  window.Pane().NavigateTo(server.Url("/closed.zip"));
  ASSERT_TRUE(dialog.WaitUntilDone());
  Download* download = LastDownload();
  ASSERT_TRUE(RunUntil([&] { return download->CanResume(); }, 20000)) << RowStatus(*download);
  const std::string status = RowStatus(*download);
  EXPECT_TRUE(status.starts_with("Stopped (the connection was cut")) << status;
  EXPECT_TRUE(status.ends_with("): 39.1 KB of 97.7 KB kept")) << status;
  DownloadsWindow* downloads = DownloadManager::Instance().Window();
  EXPECT_EQ(downloads->Rows().back()->PauseButton()->GetLabel(), "Resume");
  EXPECT_TRUE(downloads->Rows().back()->PauseButton()->IsShown());
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"closed.zip.part"});
  EXPECT_TRUE(FileBytes(folder_ + "/closed.zip.part") == kBody.substr(0, 40000));
}

TEST_F(DownloadsTest, SeveralDownloadsRunAtOnceEachInItsOwnRow) {
  // Each answer sends its first piece, then holds the rest until the test has seen both rows run.
  std::atomic<bool> release{false};
  const std::string first = PatternBytes(1024 * 1024);
  const std::string second = first.substr(1000) + "tail";
  LoopbackHttpServer server(
      LoopbackHttpServer::Routes{{"/first.bin", HeldAfter(kOctetStream, first, 64 * 1024, release)},
                                 {"/second.bin", HeldAfter(kOctetStream, second, 64 * 1024, release)}});
  PaneWindow window;
  DialogDriver dialogs({{Kind::kSave, "Return"}, {Kind::kSave, "Return"}});
  window.Pane().NavigateTo(server.Url("/first.bin"));
  ASSERT_TRUE(RunUntil([] { return DownloadManager::Instance().RunningCount() == 1; }));
  window.Pane().NavigateTo(server.Url("/second.bin"));
  ASSERT_TRUE(dialogs.WaitUntilDone());
  EXPECT_EQ(dialogs.SeenDialogs()[1].name, "second.bin");

  ASSERT_TRUE(RunUntil([] { return DownloadManager::Instance().RunningCount() == 2; }));
  DownloadsWindow* downloads = DownloadManager::Instance().Window();
  ASSERT_NE(downloads, nullptr);
  ASSERT_EQ(downloads->Rows().size(), 2u);
  EXPECT_TRUE(RunUntil([&] {
    return downloads->Rows()[0]->Status().StartsWith("64.0 KB of 1.0 MB") &&
           downloads->Rows()[1]->Status().StartsWith("64.0 KB of 1023.0 KB");
  })) << downloads->Rows()[0]->Status()
      << " / " << downloads->Rows()[1]->Status();
  release = true;

  ASSERT_TRUE(RunUntil([] { return DownloadManager::Instance().RunningCount() == 0; }));
  EXPECT_EQ(downloads->Rows()[0]->Status().utf8_string(), "Saved as " + folder_ + "/first.bin");
  EXPECT_EQ(downloads->Rows()[1]->Status().utf8_string(), "Saved as " + folder_ + "/second.bin");
  EXPECT_TRUE(downloads->Rows()[0]->Button()->IsShown());
  EXPECT_EQ(downloads->Rows()[0]->Button()->GetLabel(), "Open folder");
  EXPECT_TRUE(FileBytes(folder_ + "/first.bin") == first);
  EXPECT_TRUE(FileBytes(folder_ + "/second.bin") == second);
}

}  // namespace
}  // namespace quorvel::testing
