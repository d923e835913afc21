// Downloads as a user meets them in the pane: the desktop's save dialog first, in the download
// folder with the server's name; a row that follows the download; the whole file or nothing.
#include <gtest/gtest.h>
#include <wx/button.h>

#include <chrono>
#include <string>
#include <vector>

#include "browser/download_manager.h"
#include "browser/downloads_window.h"
#include "dialog_driver.h"
#include "downloads_test_support.h"
#include "tests/browser_gui/pane_window.h"
#include "tests/browser_gui/run_until.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

using std::chrono::milliseconds;
using test_support::LoopbackHttpServer;
using test_support::ServerScript;
using test_support::ServerStep;
using Kind = DialogDriver::Kind;

// 登录器.exe as these sites send it: GBK bytes.
const std::string kGbkName = "\xb5\xc7\xc2\xbc\xc6\xf7.exe";
const std::string kBody = PatternBytes(300 * 1024);

std::string Head(const std::string& headers, std::size_t length) {
  return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(length) +
         "\r\nConnection: close\r\n\r\n";
}

ServerScript Whole(const std::string& headers, const std::string& body) {
  return {ServerStep::Send(Head(headers, body.size()) + body), ServerStep::Close()};
}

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

const std::string kOctetStream = "Content-Type: application/octet-stream\r\n";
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

  // Waits until the download the engine started last has ended.
  static Download* WaitForEnd(int timeout_ms = 20000) {
    RunUntil(
        [] {
          Download* download = LastDownload();
          return download && download->GetState() == Download::State::kEnded;
        },
        timeout_ms);
    return LastDownload();
  }

  const std::string folder_ = DownloadFolderPath();
};

TEST_F(DownloadsTest, AnAttachmentAndAnOctetStreamAskInTheDownloadFolderAndSaveTheWholeFile) {
  LoopbackHttpServer server(LoopbackHttpServer::Routes{
      {"/get?id=7", Whole(kAttachment, kBody)},
      {"/files/patch.rar", Whole(kOctetStream, kBody)},
      {"/links.html",
       test_support::Page("text/html",
                          "<html><body style='margin:0'><a href='/files/patch.rar' style='display:block;"
                          "width:100%;height:600px'>patch</a></body></html>")},
  });
  PaneWindow window;
  struct Case {
    std::string how;
    std::function<void()> start;
    std::string name;
  } cases[] = {
      {"an attachment with a GBK name, opened as an entry's address",
       [&] { window.Pane().NavigateTo(server.Url("/get?id=7")); }, "登录器.exe"},
      {"an octet-stream without attachment, a link clicked on a page",
       [&] {
         window.Pane().NavigateTo(server.Url("/links.html"));
         ASSERT_TRUE(window.WaitForLoads(window.loads + 1));
         ASSERT_TRUE(MoveMouseTo(ScreenPoint(window.View(), wxPoint(100, 100))));
         ASSERT_TRUE(Xdotool("click 1"));
       },
       "patch.rar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::size_t downloads_before = DownloadManager::Instance().Downloads().size();
    DialogDriver dialog({{Kind::kSave, "Return"}});
    c.start();
    ASSERT_TRUE(dialog.WaitUntilDone());
    EXPECT_EQ(dialog.SeenDialogs()[0].folder, folder_);
    EXPECT_EQ(dialog.SeenDialogs()[0].name, c.name);

    Download* download = WaitForEnd();
    ASSERT_NE(download, nullptr);
    ASSERT_GT(DownloadManager::Instance().Downloads().size(), downloads_before);
    const std::string path = folder_ + "/" + c.name;
    EXPECT_EQ(RowStatus(*download), "Saved as " + path);
    EXPECT_TRUE(FileBytes(path) == kBody) << "the saved file differs from what the server sent";
  }
  EXPECT_EQ(FolderListing(folder_), (std::vector<std::string>{"patch.rar", "登录器.exe"}));
  // The pane still shows the page the link was on: a download is no navigation.
  EXPECT_EQ(window.Url(), server.Url("/links.html"));
}

}  // namespace
}  // namespace quorvel::testing
