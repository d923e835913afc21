/*
 * Drives a browser pane in a real window against a loopback server and compares what the engine
 * reports: address, title, committed documents and text. The usual path is to note a counter, call
 * NavigateTo or ShowHtml, run the main loop until a load or title arrives, and look at the
 * difference. Differences matter because the server and its request record are shared by the whole
 * suite. The closing tests turn to the page processes, checking their PID namespace and then the
 * pane's recovery after they are killed.
 */
#include "browser/pane/browser_pane.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "core/common/errors.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/web_process.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

class BrowserPaneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The Chinese text is written as bytes, so each page is sent in its intended encoding whatever
    // encoding this source has. Only the Big5 page names its charset in the header, and only the
    // UTF-8 one in its markup.
    server_ = new LoopbackHttpServer(LoopbackHttpServer::Routes{
        {"/title.html", test_support::TitledPage("Quorvel test page")},
        {"/second.html", test_support::TitledPage("Second page")},
        {"/%E4%B8%AD%E6%96%87.html", test_support::TitledPage("Chinese address")},
        // "中文" in each page's own encoding.
        {"/gbk-undeclared.html",
         test_support::Page("text/html", "<html><body><p>\xd6\xd0\xce\xc4</p></body></html>")},
        {"/utf8-meta.html", test_support::Page("text/html",
                                               "<html><head><meta charset=\"utf-8\"></head>"
                                               "<body><p>\xe4\xb8\xad\xe6\x96\x87</p></body></html>")},
        {"/big5-header.html",
         test_support::Page("text/html; charset=big5", "<html><body><p>\xa4\xa4\xa4\xe5</p></body></html>")},
    });
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  static LoopbackHttpServer* server_;
};

// gtest calls the suite's set-up before its first test, so the pointer is null only outside the
// tests.
LoopbackHttpServer* BrowserPaneTest::server_ = nullptr;

TEST_F(BrowserPaneTest, NavigateToOpensTheWidenedAddressWithoutWaitingForThePage) {
  const std::string port = std::to_string(server_->port());
  struct Case {
    std::string address;  // GBK, as the list holds it
    std::string url;      // read back from the engine
    std::string title;
  };
  // In the third case the GBK bytes d6 d0 ce c4 must be read as 中文 and sent as its UTF-8 bytes, e4
  // b8 ad e6 96 87, percent-encoded. Passed on unconverted, they would ask for a path the server
  // does not have. The second case lacks a scheme, and the empty one stands for the blank page.
  const Case cases[] = {
      {server_->Url("/title.html"), server_->Url("/title.html"), "Quorvel test page"},
      {"127.0.0.1:" + port + "/second.html", server_->Url("/second.html"), "Second page"},
      {server_->Url("/\xd6\xd0\xce\xc4.html"), server_->Url("/%E4%B8%AD%E6%96%87.html"), "Chinese address"},
      {"", "about:blank", ""},
  };
  PaneWindow window;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const int loads_before = window.loads;
    window.Pane().NavigateTo(c.address);
    // Loads are counted while the main loop runs, so an unchanged count right after the call shows
    // that it returned first.
    EXPECT_EQ(window.loads, loads_before) << "NavigateTo waited for the page";
    ASSERT_TRUE(window.WaitForLoads(loads_before + 1));
    EXPECT_EQ(window.Url(), c.url);
    EXPECT_TRUE(window.WaitForTitle(c.title)) << "title: " << window.Title();
  }
  EXPECT_TRUE(window.Pane().HasDocument());
}

TEST_F(BrowserPaneTest, ScriptAddressIsRefusedAndNeverRuns) {
  PaneWindow window;
  window.Pane().NavigateTo(server_->Url("/title.html"));
  ASSERT_TRUE(window.WaitForLoads(1));
  // URL parsers trim leading blanks, ignore the case of the scheme and drop tabs, so the second
  // address still means javascript: and the last one file:. A plain comparison of prefixes would
  // miss both.
  for (const std::string address :
       {"javascript:void(document.title='ran')", "  JavaScript:void(document.title='ran')",
        "data:text/html,<title>ran</title>", "fi\tle:///etc/passwd"}) {
    try {
      window.Pane().NavigateTo(address);
      // Records the failure without ending the test, so the remaining addresses are still tried.
      ADD_FAILURE() << "not refused: " << address;
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), "Address not allowed: " + address);
    }
  }
  // Another page after the refusals: had a script run in between, its title would be among those seen.
  window.Pane().NavigateTo(server_->Url("/second.html"));
  ASSERT_TRUE(window.WaitForLoads(2));
  ASSERT_TRUE(window.WaitForTitle("Second page"));
  EXPECT_EQ(std::count(window.titles.begin(), window.titles.end(), "ran"), 0);
  EXPECT_EQ(window.titles.front(), "Quorvel test page");
}

// Without a view, NavigateBlank and ShowHtml do nothing and must not create one as a side effect.
// NavigateTo is the exception, so the calls are made in that order.
TEST_F(BrowserPaneTest, AbsentPaneOpensNothingButNavigateToCreatesIt) {
  PaneWindow window(/*create_view=*/false);
  window.Pane().NavigateBlank();
  EXPECT_EQ(window.Pane().View(), nullptr);
  EXPECT_FALSE(window.Pane().ShowHtml("<p>text</p>"));
  EXPECT_EQ(window.Pane().View(), nullptr);
  EXPECT_FALSE(window.Pane().HasDocument());
  EXPECT_EQ(window.Pane().HookWidget(), nullptr);

  // A navigation is never lost: it brings up the view.
  window.Pane().NavigateTo(server_->Url("/title.html"));
  ASSERT_NE(window.Pane().View(), nullptr);
  EXPECT_TRUE(window.WaitForTitle("Quorvel test page"));
  EXPECT_EQ(window.Url(), server_->Url("/title.html"));
}

TEST_F(BrowserPaneTest, ShowHtmlWithEmptyTextOpensNothing) {
  PaneWindow window;
  EXPECT_FALSE(window.Pane().ShowHtml(""));
  EXPECT_FALSE(window.Pane().HasDocument());
  // The next navigation is the first thing the engine commits: no blank page came before it.
  window.Pane().NavigateTo(server_->Url("/title.html"));
  ASSERT_TRUE(window.WaitForLoads(1));
  // The whole list is compared, so an extra commit before the page would fail the test even if the
  // page showed correctly.
  EXPECT_EQ(window.committed, (std::vector<std::string>{server_->Url("/title.html")}));
}

TEST_F(BrowserPaneTest, ShowHtmlBeforeAnythingFirstOpensTheBlankPage) {
  PaneWindow window;
  const auto requests_before = server_->RequestedPaths().size();
  ASSERT_FALSE(window.Pane().HasDocument());
  EXPECT_TRUE(window.Pane().ShowHtml("<html><head><title>Shown</title></head><body>text</body></html>"));
  // ShowHtml waited for the blank page's document before handing the text over.
  EXPECT_EQ(window.committed, (std::vector<std::string>{"about:blank"}));
  EXPECT_TRUE(window.WaitForTitle("Shown"));
  // Two commits in all: the blank page, then the text that was handed over.
  EXPECT_EQ(window.committed.size(), 2u);
  EXPECT_TRUE(window.Pane().HasDocument());
  EXPECT_EQ(server_->RequestedPaths().size(), requests_before);
}

TEST_F(BrowserPaneTest, ShowHtmlReplacesTheCurrentPageWithoutGoingToTheNetwork) {
  PaneWindow window;
  window.Pane().NavigateTo(server_->Url("/title.html"));
  ASSERT_TRUE(window.WaitForLoads(1));
  ASSERT_TRUE(window.WaitForTitle("Quorvel test page"));
  const auto requests_before = server_->RequestedPaths().size();
  const auto commits_before = window.committed.size();

  EXPECT_TRUE(window.Pane().ShowHtml("<html><head><title>Replaced</title></head><body>new</body></html>"));
  EXPECT_TRUE(window.WaitForTitle("Replaced"));
  ASSERT_TRUE(window.WaitForLoads(2));
  // Here a document is already open, so the text is the only new commit. The test above, with
  // nothing open, has the blank page as well.
  EXPECT_EQ(window.committed.size(), commits_before + 1) << "a blank page was opened first";
  EXPECT_EQ(server_->RequestedPaths().size(), requests_before);
}

// A page that declares nothing is read as GBK, as the next test shows, so the mark has to outrank
// that default. Title and body are both read back, as a wrong guess would garble them.
TEST_F(BrowserPaneTest, ShowHtmlLeavesTheEncodingToTheByteOrderMark) {
  PaneWindow window;
  // No charset anywhere but the UTF-8 byte-order mark, as in the introduction page.
  ASSERT_TRUE(window.Pane().ShowHtml(
      "\xEF\xBB\xBF<html><head><title>中文标题</title></head><body><p>私服搜索工具</p></body></html>"));
  EXPECT_TRUE(window.WaitForTitle("中文标题")) << "title: " << window.Title();
  wxString text;
  ASSERT_TRUE(window.View().RunScript("document.body.innerText", &text));
  EXPECT_EQ(text.utf8_string(), "私服搜索工具");
}

TEST_F(BrowserPaneTest, PageWithoutADeclaredEncodingIsReadAsGbk) {
  struct Case {
    const char* path;
    const char* encoding;  // as the page reports it
  };
  // One case for each source of the encoding: the pane's default, the page's meta tag and the HTTP
  // header. The default must not override the other two, and all three pages must give the same
  // two characters.
  const Case cases[] = {
      {"/gbk-undeclared.html", "GBK"},
      {"/utf8-meta.html", "UTF-8"},
      {"/big5-header.html", "Big5"},
  };
  PaneWindow window;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const int loads_before = window.loads;
    window.Pane().NavigateTo(server_->Url(c.path));
    ASSERT_TRUE(window.WaitForLoads(loads_before + 1));
    wxString encoding, text;
    ASSERT_TRUE(window.View().RunScript("document.characterSet", &encoding));
    ASSERT_TRUE(window.View().RunScript("document.body.innerText", &text));
    EXPECT_EQ(encoding.utf8_string(), c.encoding);
    EXPECT_EQ(text.utf8_string(), "中文");
  }
}

// The link's text has the form pid:[number] and is the same for processes in one namespace. An
// empty result means that it could not be read.
std::string PidNamespace(const std::string& pid) {
  char target[PATH_MAX] = {};
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t length = readlink(("/proc/" + pid + "/ns/pid").c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

TEST_F(BrowserPaneTest, PageProcessRunsInItsOwnPidNamespace) {
  if (access("/usr/bin/bwrap", X_OK) != 0) GTEST_SKIP() << "bubblewrap is not installed";
  PaneWindow window;
  window.Pane().NavigateTo(server_->Url("/title.html"));
  ASSERT_TRUE(window.WaitForTitle("Quorvel test page"));

  const std::string ours = PidNamespace("self");
  int page_processes = 0;
  for (const pid_t pid : test_support::EnginePageProcesses()) {
    ++page_processes;
    const std::string theirs = PidNamespace(std::to_string(pid));
    // An unreadable link would give an empty text, which also differs from ours and would pass the
    // next check for the wrong reason.
    EXPECT_FALSE(theirs.empty());
    EXPECT_NE(theirs, ours) << "web process " << pid << " shares our PID namespace";
  }
  // With no process found, the loop above would have checked nothing.
  EXPECT_GT(page_processes, 0);
}

TEST_F(BrowserPaneTest, PaneRecoversWhenItsPageProcessDies) {
  PaneWindow window;
  window.Pane().NavigateTo(server_->Url("/title.html"));
  ASSERT_TRUE(window.WaitForTitle("Quorvel test page"));
  auto* page = WEBKIT_WEB_VIEW(window.View().GetNativeBackend());
  int terminations = 0;
  // The plus turns the lambda into a plain function pointer, which G_CALLBACK can cast. The
  // counter is passed by address and has to outlive the connection.
  const gulong handler = g_signal_connect(
      page, "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, int* count) { ++*count; }),
      &terminations);

  // As the system ends a process that runs out of memory.
  int killed = 0;
  for (const pid_t pid : test_support::EnginePageProcesses()) {
    if (::kill(pid, SIGKILL) == 0) ++killed;
  }
  ASSERT_GT(killed, 0);
  // Waits until the engine has reported the death, so the navigation below starts from a pane
  // whose page process is known to be gone.
  EXPECT_TRUE(RunUntil([&] { return terminations > 0; }));

  // The next activation opens its page in a new page process.
  const int loads_before = window.loads;
  window.Pane().NavigateTo(server_->Url("/second.html"));
  EXPECT_TRUE(window.WaitForLoads(loads_before + 1));
  EXPECT_TRUE(window.WaitForTitle("Second page")) << window.Title();
  // The counter is a local declared after the window and so ends before it. Left connected, the
  // handler could write to it while the window is torn down.
  g_signal_handler_disconnect(page, handler);
}

}  // namespace
}  // namespace quorvel::testing
