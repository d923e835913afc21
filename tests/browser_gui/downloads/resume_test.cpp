// The program's own transfer of a download as a user meets it in a real window: Pause and Resume in
// its row, by mouse and by keyboard; a program killed mid-download and started again lists it, and
// Resume finishes it; the request carries the site's cookies, the engine's user agent and the
// referring page, and goes through the desktop's proxy; a download the program cannot repeat stays
// the engine's and its row says so; a certificate the user allowed is accepted for its host and no
// other. Every file is checked byte for byte (SHA-256) against the one served.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>
#include <wx/button.h>
#include <wx/window.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/common/allowed_certificates.h"
#include "browser/downloads/download_files.h"
#include "browser/downloads/download_manager.h"
#include "browser/downloads/downloads_window.h"
#include "browser/downloads/engine_request.h"
#include "browser/downloads/transfer.h"
#include "dialog_driver.h"
#include "downloads_test_support.h"
#include "tests/browser_gui/page_script.h"
#include "tests/browser_gui/pane_window.h"
#include "tests/browser_gui/run_until.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/range_file.h"
#include "tests/support/temp_directory.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;
using test_support::RangeFile;
using test_support::RequestHeader;
using test_support::ServerScript;
using test_support::ServerStep;
using test_support::TryFault;
using Fault = TryFault::Kind;
using Kind = DialogDriver::Kind;

// Carries the address of a download from a test to the child process it starts; the ProgramRuns
// tests read it back with getenv.
constexpr const char* kUrlVariable = "QUORVEL_TEST_DOWNLOAD_URL";
// 4194304 bytes, shown in a row as "4.0 MB"; stalls at 1 MB and 1.5 MB both leave the download
// well short of its end.
constexpr std::size_t kBigFile = 4 * 1024 * 1024;

// Null while there is no downloads window or it has no rows, so a test can poll this until a row
// appears.
DownloadRow* LastRow() {
  DownloadsWindow* window = DownloadManager::Instance().Window();
  return window && !window->Rows().empty() ? window->Rows().back() : nullptr;
}

// Uses the real pointer, so the widget must be on screen first. The point is its screen position
// plus half its size: a button at (200, 100) of 80 by 30 is clicked at (240, 115).
bool Click(wxWindow& target) {
  if (!RunUntil([&] { return target.IsShownOnScreen(); })) return false;
  return MoveMouseTo(target.GetScreenPosition() + target.GetSize() / 2) && Xdotool("click 1");
}

// A widget without an accessible object or name gives an empty string, so a missing name fails the
// comparison and no string is built from a null pointer.
std::string AccessibleName(wxWindow& widget) {
  AtkObject* accessible = gtk_widget_get_accessible(widget.GetHandle());
  const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
  return name ? name : "";
}

// XDG_DATA_HOME must be set in the test's environment, since a string cannot be built from the
// null that getenv would return.
std::string RecordsFolder() {
  return std::string(std::getenv("XDG_DATA_HOME")) + "/quorvel-search/downloads";
}

class ResumeTest : public ::testing::Test {
 protected:
  // Tests compare the folder's whole listing and the exact saved name, so a file left by an
  // earlier run would change both.
  void SetUp() override { EmptyFolder(DownloadFolderPath()); }
  // The downloads are closed before their files are taken away. The records go too, because a
  // record left behind is listed as a kept download by the next program that starts.
  void TearDown() override {
    CloseDownloads();
    EmptyFolder(DownloadFolderPath());
    EmptyFolder(RecordsFolder());
  }

  // Starts the download of `url` in the pane and accepts the save dialog's name.
  Download* StartDownload(PaneWindow& window, const std::string& url) {
    // The driver is made before the navigation so that it is already waiting when the save dialog
    // opens. If the dialog is not answered the result is null, which callers must check before
    // using the download.
    DialogDriver dialog({{Kind::kSave, "Return"}});
    window.Pane().NavigateTo(url);
    if (!dialog.WaitUntilDone()) return nullptr;
    return LastDownload();
  }

  const std::string folder_ = DownloadFolderPath();
};

TEST_F(ResumeTest, PauseAndResumeInItsRowByMouseAndByKeyboard) {
  const std::string body = PatternBytes(kBigFile);
  // The engine's request; the program's own, which stalls after a megabyte.
  RangeFile file(body, {{}, {Fault::kStallAfter, 1024 * 1024}});
  LoopbackHttpServer server(file.Responder());
  PaneWindow window;
  Download* download = StartDownload(window, server.Url("/client.exe"));
  ASSERT_NE(download, nullptr);
  // The server stalls at exactly this count, so the amount shown after the pause and the offset of
  // the later Range header are fixed numbers.
  ASSERT_TRUE(RunUntil([&] { return download->Received() >= 1024 * 1024; }));
  DownloadRow* row = LastRow();
  ASSERT_NE(row, nullptr);
  // One button serves both purposes: the same pointer is used below after its label has turned to
  // Resume.
  wxButton* pause = row->PauseButton();
  EXPECT_EQ(pause->GetLabel(), "Pause");
  EXPECT_EQ(AccessibleName(*pause), "Pause the download of client.exe");
  EXPECT_EQ(AccessibleName(*row->Button()), "Cancel the download of client.exe");

  ASSERT_TRUE(Click(*pause));
  // Pausing is not finished when the click returns, so the row's text is read only once the
  // download reports that it can resume.
  ASSERT_TRUE(RunUntil([&] { return download->CanResume(); }));
  EXPECT_EQ(RowStatus(*download), "Paused: 1.0 MB of 4.0 MB");
  EXPECT_EQ(pause->GetLabel(), "Resume");
  EXPECT_EQ(AccessibleName(*pause), "Resume the download of client.exe");
  // Until the download is complete, the folder holds only the part file; nothing stands under the
  // final name yet.
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"client.exe.part"});

  // The keyboard: Tab through the window until Resume has the focus, then Space.
  DownloadsWindow* downloads = DownloadManager::Instance().Window();
  // Eight Tabs are the limit, so a focus order that never reaches the button ends in the assertion
  // below instead of an endless loop.
  for (int tab = 0; tab < 8 && wxWindow::FindFocus() != pause; ++tab) {
    ASSERT_TRUE(SendKeysTo(downloads->GetHandle(), "Tab"));
    // The condition never holds, so this simply runs the event loop for 100 ms, giving the key
    // time to arrive and move the focus before it is tested again.
    RunUntil([] { return false; }, 100);
  }
  ASSERT_EQ(wxWindow::FindFocus(), pause) << "Tab never reached Resume";
  ASSERT_TRUE(SendKeysTo(downloads->GetHandle(), "space"));
  ASSERT_TRUE(RunUntil([&] { return download->GetState() == Download::State::kEnded; }, 20000))
      << RowStatus(*download);
  EXPECT_EQ(RowStatus(*download), "Saved as " + folder_ + "/client.exe");
  EXPECT_EQ(FileSha256(folder_ + "/client.exe"), Sha256(body));
  const auto heads = file.RequestHeads();
  // The engine's request, the program's stalled one and the resumed one. The first two brought
  // bytes 0 to 1048575, so the third asks from 1048576 on and does not fetch the first megabyte
  // again.
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(RequestHeader(heads[2], "Range"), "bytes=1048576-");
}

// Paused while its first request waits for an answer, the engine's download of it is gone: what
// follows is the program's alone, and a refusal of the moment is tried again, not left to the engine.
TEST_F(ResumeTest, PausedBeforeItsFirstAnswerItRetriesARefusalOfTheMoment) {
  const std::string body = PatternBytes(1024 * 1024);
  // One entry for each request in order: the engine's is answered plainly, the program's first
  // waits three seconds for its head, and the next is told the server is busy. The fourth has no
  // entry and gets the file.
  RangeFile file(body, {{}, {Fault::kSlowHead, 0, std::chrono::seconds(3)}, {Fault::kBusy}});
  LoopbackHttpServer server(file.Responder());
  PaneWindow window;
  Download* download = StartDownload(window, server.Url("/client.exe"));
  ASSERT_NE(download, nullptr);
  // The engine's request, then the program's own, which the server holds.
  ASSERT_TRUE(RunUntil([&] { return file.RequestHeads().size() == 2; }));
  // Shows that no answer has come yet; the three-second delay leaves time for the click to land in
  // this state.
  ASSERT_TRUE(RowStatus(*download).starts_with("Connecting: ")) << RowStatus(*download);
  wxButton* pause = LastRow()->PauseButton();
  ASSERT_TRUE(Click(*pause));
  ASSERT_TRUE(RunUntil([&] { return download->CanResume(); })) << RowStatus(*download);
  // The second click on the same button is the Resume. Its request meets the busy answer, and the
  // test makes no further click, so the retry has to come from the program itself.
  ASSERT_TRUE(Click(*pause));
  ASSERT_TRUE(RunUntil([&] { return download->GetState() == Download::State::kEnded; }, 20000))
      << RowStatus(*download);
  EXPECT_EQ(RowStatus(*download), "Saved as " + folder_ + "/client.exe");
  EXPECT_EQ(FileSha256(folder_ + "/client.exe"), Sha256(body));
  // The engine's, the one paused, the one refused for the moment, and the one tried again.
  EXPECT_EQ(file.RequestHeads().size(), 4u);
}

// The server outlives the program's two runs; the first is killed mid-download.
TEST_F(ResumeTest, KilledMidDownloadTheNextStartListsItAndResumeFinishesIt) {
  const std::string body = PatternBytes(kBigFile);
  // The stall at 1572864 bytes keeps the first run's download unfinished for as long as the test
  // needs, however fast the machine is.
  RangeFile file(body, {{}, {Fault::kStallAfter, 1536 * 1024}});
  LoopbackHttpServer server(file.Responder());
  const std::vector<std::pair<std::string, std::string>> environment{
      {kUrlVariable, server.Url("/client.exe")}};
  {
    // Runs a test of this same binary as a separate process, because killing the program must not
    // end the test that watches it. The DISABLED_ prefix keeps googletest from running these child
    // tests in an ordinary pass.
    SelfRun first("ProgramRuns.DISABLED_StartsADownloadAndWaits", environment);
    // The child prints this line once 1.5 MB have arrived, so the kill cannot come before there is
    // something to resume.
    ASSERT_TRUE(first.WaitForLine("received\n", 60000)) << first.Output();
    ASSERT_EQ(FolderListing(RecordsFolder()).size(), 1u);
    // A second copy of the program started meanwhile leaves the download to the first.
    const test_support::ChildResult second_copy =
        RunSelf("ProgramRuns.DISABLED_ListsNothingAnotherCopyDrives", environment);
    EXPECT_EQ(second_copy.exit_code, 0) << second_copy.message;
    // The exit code alone proves little, as a filter that matches no test can also end with 0; the
    // summary line shows that the one test really ran.
    EXPECT_NE(second_copy.message.find("[  PASSED  ] 1 test."), std::string::npos) << second_copy.message;
    // What it has written is on disk for the next run; the kill leaves no moment to add to it.
    first.Kill();
  }
  EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{"client.exe.part"});
  EXPECT_GE(FileBytes(folder_ + "/client.exe.part").size(), 1536u * 1024);
  // The record must outlive the kill, since the next run knows of the download only through it. It
  // is gone once the download is finished, as checked further down.
  ASSERT_EQ(FolderListing(RecordsFolder()).size(), 1u);

  const test_support::ChildResult second =
      RunSelf("ProgramRuns.DISABLED_ListsTheKeptDownloadAndResumes", environment);
  EXPECT_EQ(second.exit_code, 0) << second.message;
  EXPECT_NE(second.message.find("[  PASSED  ] 1 test."), std::string::npos) << second.message;
  EXPECT_EQ(FileSha256(folder_ + "/client.exe"), Sha256(body));
  EXPECT_EQ(FolderListing(RecordsFolder()).size(), 0u);
  const auto heads = file.RequestHeads();
  ASSERT_EQ(heads.size(), 3u);
  // 1536 * 1024 is 1572864, the first byte the killed run had not received.
  EXPECT_EQ(RequestHeader(heads[2], "Range"), "bytes=1572864-");
  // With If-Range a server sends the remaining piece only if the file still carries this entity
  // tag, and otherwise the whole file, so pieces of two versions are not joined.
  EXPECT_EQ(RequestHeader(heads[2], "If-Range"), "\"v1\"");
}

// The first run of the kill test. It gets its address from the environment and is meant to be
// ended from outside while its download is stalled.
TEST(ProgramRuns, DISABLED_StartsADownloadAndWaits) {
  PaneWindow window;
  DialogDriver dialog({{Kind::kSave, "Return"}});
  window.Pane().NavigateTo(std::getenv(kUrlVariable));
  ASSERT_TRUE(dialog.WaitUntilDone());
  Download* download = LastDownload();
  ASSERT_TRUE(RunUntil([&] { return download->Received() >= 1536 * 1024; }, 20000));
  std::printf("received\n");
  // Output to a pipe is buffered in blocks, so without the flush the parent would not see the line
  // and its wait would run out.
  std::fflush(stdout);
  // Keeps the program alive and its events handled until the kill; if none comes, it ends by
  // itself after a minute.
  RunUntil([] { return false; }, 60000);
}

// Runs while the first copy is still downloading, with the same records folder, so the record is
// there to be found but must be passed over.
TEST(ProgramRuns, DISABLED_ListsNothingAnotherCopyDrives) {
  PaneWindow window;
  // The kept downloads are listed as the first view is made; a moment more for anything to show.
  RunUntil([] { return false; }, 500);
  EXPECT_EQ(DownloadManager::Instance().Downloads().size(), 0u);
  EXPECT_EQ(LastRow(), nullptr);
}

TEST(ProgramRuns, DISABLED_ListsTheKeptDownloadAndResumes) {
  PaneWindow window;
  // Nothing is navigated to here: the row has to come from the record the killed run left.
  ASSERT_TRUE(RunUntil([] { return LastRow() != nullptr; }, 20000)) << "the kept download is not listed";
  Download& download = LastRow()->GetDownload();
  EXPECT_EQ(RowName(download), "client.exe");
  // 1572864 of 4194304 bytes give "1.5 MB of 4.0 MB".
  EXPECT_EQ(RowStatus(download), "Stopped (the program ended while it ran): 1.5 MB of 4.0 MB kept");
  wxButton* resume = LastRow()->PauseButton();
  EXPECT_EQ(resume->GetLabel(), "Resume");
  ASSERT_TRUE(Click(*resume));
  ASSERT_TRUE(RunUntil([&] { return download.GetState() == Download::State::kEnded; }, 20000))
      << RowStatus(download);
  EXPECT_EQ(RowStatus(download), "Saved as " + DownloadFolderPath() + "/client.exe");
  // This test has no fixture whose TearDown would close the downloads, so it does so itself.
  CloseDownloads();
}

TEST_F(ResumeTest, TheRequestCarriesTheSitesCookiesTheEnginesUserAgentAndTheReferringPage) {
  const std::string body = PatternBytes(256 * 1024);
  RangeFile file(body, {});
  // The page is answered here and everything else is passed to the file's responder. The heads
  // recorded by the file therefore leave out the page's request, which is why two are expected
  // below.
  LoopbackHttpServer server([&](const std::string& head) -> ServerScript {
    if (head.starts_with("GET /page.html ")) {
      // The link is as wide as the page and 600 pixels high, so a click at (100, 100) in the view
      // hits it without looking up its position.
      const std::string page =
          "<!DOCTYPE html><html><body style='margin:0'><a href='/client.exe' style='display:block;"
          "width:100%;height:600px'>client</a></body></html>";
      // One cookie lasts for the session and the other has a Max-Age; the program's request has to
      // carry both kinds.
      return {ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                               "Set-Cookie: session=s3ss10n; Path=/\r\n"
                               "Set-Cookie: lasting=yes; Max-Age=3600; Path=/\r\nContent-Length: " +
                               std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page),
              ServerStep::Close()};
    }
    return file.Responder()(head);
  });
  PaneWindow window;
  window.Pane().NavigateTo(server.Url("/page.html"));
  ASSERT_TRUE(window.WaitForLoads(window.loads + 1));
  // Made only once the page has loaded, but before the click that opens the dialog.
  DialogDriver dialog({{Kind::kSave, "Return"}});
  ASSERT_TRUE(MoveMouseTo(ScreenPoint(window.View(), wxPoint(100, 100))));
  ASSERT_TRUE(Xdotool("click 1"));
  ASSERT_TRUE(dialog.WaitUntilDone());
  Download* download = WaitForLastDownloadEnd();
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(RowStatus(*download), "Saved as " + folder_ + "/client.exe");
  EXPECT_EQ(FileSha256(folder_ + "/client.exe"), Sha256(body));

  // The page's request, the engine's for the file, then the program's own.
  const auto heads = file.RequestHeads();
  ASSERT_EQ(heads.size(), 2u);
  const std::string& engines = heads[0];
  const std::string& ours = heads[1];
  // A missing header becomes an empty string, so the two searches fail with a readable message
  // instead of reading an empty optional.
  const std::string cookies = RequestHeader(ours, "Cookie").value_or("");
  EXPECT_NE(cookies.find("session=s3ss10n"), std::string::npos) << cookies;
  EXPECT_NE(cookies.find("lasting=yes"), std::string::npos) << cookies;
  EXPECT_EQ(RequestHeader(ours, "User-Agent"), RequestHeader(engines, "User-Agent"));
  EXPECT_EQ(RequestHeader(ours, "Referer"), server.Url("/page.html"));
  EXPECT_EQ(RequestHeader(ours, "Referer"), RequestHeader(engines, "Referer"));
}

TEST_F(ResumeTest, ADownloadTheProgramCannotRepeatStaysTheEnginesAndItsRowSaysSo) {
  const std::string first = PatternBytes(1024 * 1024);
  // Holds back the rest of the engine's answer: 64 KB are sent, and the remainder follows once
  // this is set. That leaves time to look at the row in mid-download.
  std::atomic<bool> release{false};
  std::mutex mutex;
  int differs_asked = 0;
  LoopbackHttpServer server([&](const std::string& head) -> ServerScript {
    if (head.starts_with("GET /form.html ")) {
      return test_support::Page(
          "text/html",
          "<!DOCTYPE html><html><body style='margin:0'><form method='post' action='/form.exe'>"
          "<input type='hidden' name='id' value='7'><button id='go' style='width:100%;"
          "height:600px'>go</button></form></body></html>");
    }
    if (head.starts_with("POST /form.exe ")) return HeldAfter(kOctetStream, first, 64 * 1024, release);
    // Asked again, the server answers with another length.
    std::lock_guard lock(mutex);
    // The first request for this address is the engine's and is held. The second is the program's
    // attempt to repeat it, which gets one byte more: 1048576 + 1 = 1048577, the length named in
    // the row's reason.
    if (++differs_asked == 1) return HeldAfter(kOctetStream, first, 64 * 1024, release);
    return Whole(kOctetStream, first + "x");
  });
  PaneWindow window;
  auto* view = WEBKIT_WEB_VIEW(window.View().GetNativeBackend());
  const struct {
    const char* what;
    std::function<void()> start;
    std::string why;
  } cases[] = {
      {"a form's POST",
       [&] {
         window.Pane().NavigateTo(server.Url("/form.html"));
         ASSERT_TRUE(window.WaitForLoads(window.loads + 1));
         ASSERT_TRUE(ClickElement(view, "go"));
       },
       "the site sent it for a form (POST)"},
      {"an answer that differs", [&] { window.Pane().NavigateTo(server.Url("/differs.exe")); },
       "the server answers differently when asked again (length 1048577)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before left this true; without the reset the second answer would not be held and
    // could end before its row is examined.
    release = false;
    DialogDriver dialog({{Kind::kSave, "Return"}});
    c.start();
    ASSERT_TRUE(dialog.WaitUntilDone());
    Download* download = LastDownload();
    // Both must hold: the engine's 64 KB have arrived, and the program has no transfer of its own
    // for this download.
    ASSERT_TRUE(RunUntil([&] { return download->Received() >= 64 * 1024 && !download->OwnTransfer(); }))
        << RowStatus(*download);
    ASSERT_TRUE(RunUntil([&] { return RowStatus(*download).starts_with("64.0 KB of 1.0 MB"); }))
        << RowStatus(*download);
    EXPECT_TRUE(RowStatus(*download).ends_with("; cannot be resumed: " + c.why)) << RowStatus(*download);
    // With nothing to resume from, the row offers no Pause at all.
    EXPECT_FALSE(LastRow()->PauseButton()->IsShown());
    // A file of that name appears meanwhile, which the user did not choose to replace: it stays.
    const std::string name = c.why.find("POST") != std::string::npos ? "form" : "differs";
    // Written while the answer is held, so the name is free when the user accepts it and taken
    // when the download ends. The result has to go to the next numbered name, such as "form
    // (2).exe".
    test_support::WriteWholeFile(folder_ + "/" + name + ".exe", "appeared meanwhile");
    release = true;
    ASSERT_TRUE(RunUntil([&] { return download->GetState() == Download::State::kEnded; }, 20000));
    const std::string saved = folder_ + "/" + name + " (2).exe";
    EXPECT_EQ(RowStatus(*download), "Saved as " + saved);
    // Compared with the engine's answer, not with the longer one given to the second request.
    EXPECT_EQ(FileSha256(saved), Sha256(first));
    EXPECT_EQ(FileBytes(folder_ + "/" + name + ".exe"), "appeared meanwhile");
  }
  // Once by the engine and once by the program: after seeing a different answer the program does
  // not ask again.
  EXPECT_EQ(differs_asked, 2);
}

TEST_F(ResumeTest, AWholeFileOfTheEnginesThatCannotTakeItsPlaceIsKept) {
  const std::string body = PatternBytes(256 * 1024);
  std::atomic<bool> release{false};
  LoopbackHttpServer server([&](const std::string& head) -> ServerScript {
    // Any other address gets the form page, so only the form's POST leads to a download.
    if (head.starts_with("POST /form.exe ")) return HeldAfter(kOctetStream, body, 64 * 1024, release);
    return test_support::Page(
        "text/html",
        "<!DOCTYPE html><html><body style='margin:0'><form method='post' action='/form.exe'>"
        "<button id='go' style='width:100%;height:600px'>go</button></form></body></html>");
  });
  PaneWindow window;
  window.Pane().NavigateTo(server.Url("/form.html"));
  ASSERT_TRUE(window.WaitForLoads(window.loads + 1));
  DialogDriver dialog({{Kind::kSave, "Return"}});
  ASSERT_TRUE(ClickElement(WEBKIT_WEB_VIEW(window.View().GetNativeBackend()), "go"));
  ASSERT_TRUE(dialog.WaitUntilDone());
  Download* download = LastDownload();
  ASSERT_TRUE(RunUntil([&] { return download->Received() >= 64 * 1024 && !download->OwnTransfer(); }))
      << RowStatus(*download);
  // Meanwhile the name and every numbered one are taken.
  const std::string destination = folder_ + "/form.exe";
  test_support::WriteWholeFile(destination, "taken");
  // Takes "form (2).exe" to "form (999).exe" besides the plain name, so the search for a free name
  // runs out and the download ends in a failure.
  for (int number = 2; number < 1000; ++number)
    test_support::WriteWholeFile(NumberedName(destination, number), "taken");
  release = true;
  ASSERT_TRUE(RunUntil([&] { return download->GetState() == Download::State::kEnded; }, 20000));
  const std::string kept = download->PartPath();
  // The row must name both the place that could not be used and the file where the data now is, as
  // that is how the user finds it.
  EXPECT_EQ(RowStatus(*download), "Failed: the file could not be saved as " + destination +
                                      " (File exists); it is kept as " + kept);
  // All 262144 bytes are there under the part's name: failing to place the file loses nothing.
  EXPECT_EQ(FileSha256(kept), Sha256(body));
  EXPECT_EQ(FileBytes(destination), "taken");
}

TEST_F(ResumeTest, TheDesktopsProxyCarriesTheRequest) {
  // The download's name resolves nowhere: only the proxy reaches it.
  const std::string body = PatternBytes(512 * 1024);
  RangeFile file(body, {});
  std::mutex mutex;
  std::vector<std::string> targets;
  LoopbackHttpServer proxy([&](const std::string& head) -> ServerScript {
    {
      std::lock_guard lock(mutex);
      // Keeps the request line, the text before the first line break. A client sends a proxy the
      // full address in it, where a server asked directly gets only the path.
      targets.push_back(head.substr(0, head.find("\r\n")));
    }
    // Anything else gets an empty page, but it has been recorded above, so a stray request still
    // fails the comparison at the end.
    if (!head.starts_with("GET http://download.quorvel.test/client.exe "))
      return test_support::Page("text/plain", "");
    return file.Responder()(head);
  });
  // A separate process, so the proxy settings are in its environment from the start and do not
  // touch this one. The empty no_proxy keeps an inherited exception from bypassing the proxy.
  const test_support::ChildResult child =
      RunSelf("ProgramRuns.DISABLED_DownloadsThroughTheProxy",
              {{"http_proxy", proxy.Url("")},
               {"no_proxy", ""},
               {kUrlVariable, "http://download.quorvel.test/client.exe"}});
  EXPECT_EQ(child.exit_code, 0) << child.message;
  EXPECT_NE(child.message.find("[  PASSED  ] 1 test."), std::string::npos) << child.message;
  EXPECT_EQ(FileSha256(folder_ + "/client.exe"), Sha256(body));
  std::lock_guard lock(mutex);
  // The engine's request and the program's own, identical and both through the proxy; a program's
  // request that bypassed it would leave one line here.
  EXPECT_EQ(targets, (std::vector<std::string>{"GET http://download.quorvel.test/client.exe HTTP/1.1",
                                               "GET http://download.quorvel.test/client.exe HTTP/1.1"}));
}

TEST(ProgramRuns, DISABLED_DownloadsThroughTheProxy) {
  PaneWindow window;
  DialogDriver dialog({{Kind::kSave, "Return"}});
  window.Pane().NavigateTo(std::getenv(kUrlVariable));
  ASSERT_TRUE(dialog.WaitUntilDone());
  Download* download = WaitForLastDownloadEnd();
  ASSERT_NE(download, nullptr);
  // The outcome is tested for presence before its kind is read, so a download that has none fails
  // here with its row's text.
  EXPECT_TRUE(download->Outcome() && download->Outcome()->kind == DownloadOutcome::Kind::kSaved)
      << RowStatus(*download);
  CloseDownloads();
}

// A site whose certificate no authority vouches for, serving one file on 127.0.0.1 and localhost.
class UnvouchedSite {
 public:
  // If openssl fails, no server is made and running() stays false; a test must check that before
  // it calls Url(), which uses the server.
  explicit UnvouchedSite(const std::string& body) {
    const std::string made =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=quorvel-test "
        "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
        dir_.path() + "key.pem -out " + dir_.path() + "cert.pem 2>/dev/null";
    if (std::system(made.c_str()) != 0) return;
    ::mkdir((dir_.path() + "site").c_str(), 0755);
    ::chmod(dir_.path().c_str(), 0755);
    test_support::WriteWholeFile(dir_.path() + "site/client.exe", body);
    nginx_ = std::make_unique<test_support::NginxServer>(
        dir_.path() + "site",
        "ssl_certificate " + dir_.path() + "cert.pem; ssl_certificate_key " + dir_.path() + "key.pem;",
        "ssl");
  }
  bool running() const { return nginx_ && nginx_->running(); }
  std::string Url(const std::string& host) const {
    return "https://" + host + ":" + std::to_string(nginx_->port()) + "/client.exe";
  }
  // The caller owns the returned object and must unref it. It is null if the file cannot be read
  // as a certificate.
  GTlsCertificate* Certificate() const {
    return g_tls_certificate_new_from_file((dir_.path() + "cert.pem").c_str(), nullptr);
  }

 private:
  // Declared before the server because members are destroyed in reverse order: the server goes
  // first, while the folder with its files still exists.
  test_support::TempDirectory dir_;
  std::unique_ptr<test_support::NginxServer> nginx_;
};

TEST_F(ResumeTest, ACertificateTheUserAllowedIsAcceptedForItsHostAndNoOther) {
  const std::string body = PatternBytes(300 * 1024);
  // Each site makes its own key, so their certificates differ although the subject and the names
  // in them are the same.
  UnvouchedSite site(body), other_site(body);
  ASSERT_TRUE(site.running() && other_site.running());
  // Drives a transfer directly, without window or engine download. It starts from a paused record
  // whose part file already holds the first 1000 of 307200 bytes, and gives "done" or the text of
  // the problem.
  const auto fetch = [&](const std::string& url) {
    // Clears the result of the call before, so the final name is free and a later check cannot
    // read an old file.
    std::remove((folder_ + "/client.exe").c_str());
    DownloadRecord record;
    record.url = url;
    record.destination = folder_ + "/client.exe";
    record.part = record.destination + ".part";
    test_support::WriteWholeFile(record.part, body.substr(0, 1000));
    record.total = body.size();
    record.paused = true;
    Transfer transfer(TransferMachine(record, TransferTimings()), record, PartFileLock(record.part), "",
                      EngineRequestSource(webkit_web_context_get_default(), "test", ""), {});
    transfer.Resume();
    // Ends at either final state or after 20 seconds. A timeout is not reported as "done", so it
    // fails the expectation of success.
    RunUntil(
        [&] {
          return transfer.Machine().State() == TransferState::kDone ||
                 transfer.Machine().State() == TransferState::kStopped;
        },
        20000);
    std::remove(record.part.c_str());
    return transfer.Machine().State() == TransferState::kDone ? std::string("done")
                                                              : ProblemText(transfer.Machine().Problem());
  };
  // Nothing allowed yet: refused.
  EXPECT_TRUE(fetch(site.Url("127.0.0.1")).starts_with("the site's certificate is not accepted"));
  GTlsCertificate* certificate = site.Certificate();
  ASSERT_NE(certificate, nullptr);
  // The permission joins this certificate to this host; the last two fetches change one of the two
  // at a time, and each must be refused.
  AllowCertificateForHost(certificate, "127.0.0.1");
  g_object_unref(certificate);
  EXPECT_EQ(fetch(site.Url("127.0.0.1")), "done");
  // Checked before the next fetch, which begins by removing this file. The matching hash shows
  // that the rest was joined correctly to the 1000 bytes already there.
  EXPECT_EQ(FileSha256(folder_ + "/client.exe"), Sha256(body));
  // The same certificate on another name of the host, and another certificate on the host allowed.
  EXPECT_TRUE(fetch(site.Url("localhost")).starts_with("the site's certificate is not accepted"));
  EXPECT_TRUE(fetch(other_site.Url("127.0.0.1")).starts_with("the site's certificate is not accepted"));
}

}  // namespace
}  // namespace quorvel::testing
