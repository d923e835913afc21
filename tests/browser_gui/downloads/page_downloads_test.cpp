// Downloads a page starts without its user: the first is asked, the rest are refused without a dialog
// and a notice above the page says so once; a click of the user's allows one more; twenty links clicked
// by script at once ask once.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>
#include <wx/infobar.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <optional>
#include <string>

#include "browser/downloads/blocked_downloads_notice.h"
#include "browser/downloads/download_dialog.h"
#include "browser/downloads/download_manager.h"
#include "browser/windows/new_window.h"
#include "dialog_driver.h"
#include "downloads_test_support.h"
#include "tests/browser_gui/page_script.h"
#include "tests/browser_gui/pane_window.h"
#include "tests/browser_gui/run_until.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;
using Kind = DialogDriver::Kind;

const std::string kAttachmentAnswer = kOctetStream + "Content-Disposition: attachment\r\n";

// Counts the downloads the engine started and finished (refused, cancelled or saved alike), and the
// save dialogs the program put up.
class DownloadCounter {
 public:
  explicit DownloadCounter(PaneWindow& window) : view_(WEBKIT_WEB_VIEW(window.View().GetNativeBackend())) {
    handler_ =
        g_signal_connect(webkit_web_view_get_context(view_), "download-started", G_CALLBACK(OnStarted), this);
    DownloadManager::Instance().SetDestinationAsker(
        [this, &window](const std::string& folder, const std::string& name) {
          ++asked;
          return AskSaveDestination(&window.Frame(), folder, name);
        });
  }
  ~DownloadCounter() { g_signal_handler_disconnect(webkit_web_view_get_context(view_), handler_); }

  bool WaitUntilAllFinished(int at_least) {
    return RunUntil([&] { return started >= at_least && finished == started; }, 20000);
  }

  int started = 0;
  int finished = 0;
  int asked = 0;

 private:
  static void OnStarted(WebKitWebContext*, WebKitDownload* download, DownloadCounter* self) {
    ++self->started;
    g_signal_connect_swapped(download, "finished",
                             G_CALLBACK(+[](DownloadCounter* counter) { ++counter->finished; }), self);
  }

  WebKitWebView* view_;
  gulong handler_ = 0;
};

bool NoticeShown(WebKitWebView* view) {
  wxInfoBar* bar = BlockedDownloadsNotice(view);
  return bar && bar->IsShown();
}

// The notice's words, as the bar shows them.
std::string NoticeText(WebKitWebView* view) {
  wxInfoBar* bar = BlockedDownloadsNotice(view);
  if (!bar) return {};
  std::string text;
  GtkWidget* content = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar->GetHandle()));
  GList* children = gtk_container_get_children(GTK_CONTAINER(content));
  for (GList* child = children; child; child = child->next) {
    if (GTK_IS_LABEL(child->data)) text += gtk_label_get_text(GTK_LABEL(child->data));
  }
  g_list_free(children);
  return text;
}

class PageDownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override { EmptyFolder(DownloadFolderPath()); }
  void TearDown() override {
    CloseDownloads();
    EmptyFolder(DownloadFolderPath());
  }
};

TEST_F(PageDownloadsTest,
       APageDownloadingFromATimerIsAskedOnceTheRestRefusedWithOneNoticeAndAClickAllowsOneMore) {
  // A hidden frame for a file every 300 ms, eight in all; a click anywhere asks for five more at once.
  LoopbackHttpServer::Routes routes{{"/timer.html", test_support::Page("text/html", R"html(<!DOCTYPE html>
<html><body style="margin: 0"><button id="more" style="width: 100%; height: 100vh" onclick="more()">more</button>
<script>
function frame(path) {
  const f = document.createElement('iframe');
  f.style.display = 'none';
  f.src = path;
  document.body.appendChild(f);
}
let n = 0;
const timer = setInterval(() => { frame('/t' + ++n + '.bin'); if (n == 8) clearInterval(timer); }, 300);
function more() { for (let i = 1; i <= 5; ++i) frame('/c' + i + '.bin'); }
</script></body></html>)html")}};
  for (int i = 1; i <= 8; ++i)
    routes.emplace("/t" + std::to_string(i) + ".bin", Whole(kAttachmentAnswer, "t"));
  for (int i = 1; i <= 5; ++i)
    routes.emplace("/c" + std::to_string(i) + ".bin", Whole(kAttachmentAnswer, "c"));
  LoopbackHttpServer server(std::move(routes));
  PaneWindow window;
  auto* view = WEBKIT_WEB_VIEW(window.View().GetNativeBackend());
  DownloadCounter counter(window);

  DialogDriver first({{Kind::kSave, "Escape"}});
  window.Pane().NavigateTo(server.Url("/timer.html"));
  ASSERT_TRUE(first.WaitUntilDone());
  EXPECT_EQ(first.SeenDialogs()[0].name, "t1.bin");
  // The second file is refused, and the notice comes up; put away, it stays away for this page.
  ASSERT_TRUE(RunUntil([&] { return NoticeShown(view); }));
  EXPECT_EQ(NoticeText(view), "This site tried to download several files; the others were blocked.");
  BlockedDownloadsNotice(view)->Dismiss();
  ASSERT_TRUE(counter.WaitUntilAllFinished(8));
  EXPECT_EQ(counter.started, 8);
  EXPECT_EQ(counter.asked, 1) << "a download the page started by itself put up a dialog";
  EXPECT_FALSE(NoticeShown(view)) << "the notice came back for the same page";

  // One click: one more dialog, for one of the five files it asked for.
  DialogDriver second({{Kind::kSave, "Escape"}});
  ASSERT_TRUE(ClickElement(view, "more"));
  ASSERT_TRUE(second.WaitUntilDone());
  // Whichever of the five answers came first.
  EXPECT_TRUE(second.SeenDialogs()[0].name.size() == 6 && second.SeenDialogs()[0].name.starts_with("c"))
      << second.SeenDialogs()[0].name;
  ASSERT_TRUE(counter.WaitUntilAllFinished(13));
  EXPECT_EQ(counter.asked, 2);
  EXPECT_FALSE(NoticeShown(view));
  EXPECT_EQ(FolderListing(DownloadFolderPath()), std::vector<std::string>{});

  // A page the user chooses anew may start one download by itself again.
  DialogDriver third({{Kind::kSave, "Escape"}});
  window.Pane().NavigateTo(server.Url("/t1.bin"));
  ASSERT_TRUE(third.WaitUntilDone());
  ASSERT_TRUE(counter.WaitUntilAllFinished(14));
  EXPECT_EQ(counter.asked, 3);
}

TEST_F(PageDownloadsTest, TwentyLinksClickedByScriptAtOnceAskOnce) {
  std::string links;
  LoopbackHttpServer::Routes routes;
  for (int i = 1; i <= 20; ++i) {
    const std::string path = "/l" + std::to_string(i) + ".bin";
    links += "<a href='" + path + "'>" + path + "</a>";
    routes.emplace(path, Whole(kAttachmentAnswer, "l"));
  }
  routes.emplace(
      "/links.html",
      test_support::Page("text/html", "<!DOCTYPE html><html><body>" + links +
                                          "<script>for (const a of document.links) a.click();</script>"
                                          "</body></html>"));
  routes.emplace("/after.html", test_support::TitledPage("after"));
  LoopbackHttpServer server(std::move(routes));
  PaneWindow window;
  DownloadCounter counter(window);

  DialogDriver dialog({{Kind::kSave, "Escape"}});
  window.Pane().NavigateTo(server.Url("/links.html"));
  ASSERT_TRUE(dialog.WaitUntilDone());
  ASSERT_TRUE(counter.WaitUntilAllFinished(1));
  // The next page of the pane: whatever the links' page still had under way is over.
  window.Pane().NavigateTo(server.Url("/after.html"));
  ASSERT_TRUE(window.WaitForTitle("after"));
  ASSERT_TRUE(counter.WaitUntilAllFinished(1));
  EXPECT_EQ(counter.asked, 1) << counter.started << " downloads started";
}

// The browser windows pages opened that are still there.
int BrowserWindowCount() {
  return static_cast<int>(std::count_if(
      wxTopLevelWindows.begin(), wxTopLevelWindows.end(),
      [](wxWindow* top) { return dynamic_cast<BrowserWindow*>(top) && !top->IsBeingDeleted(); }));
}

// Counts the asks for a destination and answers each as cancelled, without a dialog.
void CountAsksWithoutDialogs(DownloadCounter& counter) {
  DownloadManager::Instance().SetDestinationAsker([&counter](const std::string&, const std::string&) {
    ++counter.asked;
    return std::optional<std::string>();
  });
}

// A page of one button filling it, which runs `script` when clicked.
test_support::ServerScript ButtonPage(const std::string& script) {
  return test_support::Page("text/html",
                            "<!DOCTYPE html><html><body style='margin: 0'><button id='go' "
                            "style='width: 100%; height: 100vh' onclick=\"" +
                                script + "\">go</button></body></html>");
}

TEST_F(PageDownloadsTest, AWindowGoneBeforeItsDownloadsAnswerGetsNoMoreThanItsPageMay) {
  // A click opens a window whose page clicks twenty download links, one every 50 ms, and closes
  // itself. Every file is held back three seconds: the downloads want a destination once the window's
  // view is gone.
  std::string links;
  LoopbackHttpServer::Routes routes;
  for (int i = 1; i <= 20; ++i) {
    const std::string path = "/p" + std::to_string(i) + ".bin";
    links += "<a download href='" + path + "'>" + path + "</a>";
    routes.emplace(path, test_support::Then({test_support::Pause(3000)}, Whole(kAttachmentAnswer, "p")));
  }
  routes.emplace("/opener.html", ButtonPage("window.open('/popup.html', '', 'width=300,height=200')"));
  routes.emplace("/popup.html",
                 test_support::Page("text/html", "<!DOCTYPE html><html><body>" + links + R"html(
<script>
let n = 0;
const timer = setInterval(() => {
  document.links[n++].click();
  if (n < document.links.length) return;
  clearInterval(timer);
  setTimeout(() => window.close(), 200);
}, 50);
</script></body></html>)html"));
  LoopbackHttpServer server(std::move(routes));
  PaneWindow window;
  auto* view = WEBKIT_WEB_VIEW(window.View().GetNativeBackend());
  DownloadCounter counter(window);
  CountAsksWithoutDialogs(counter);
  window.Pane().NavigateTo(server.Url("/opener.html"));
  ASSERT_TRUE(window.WaitForLoads(window.loads + 1));
  ASSERT_TRUE(ClickElement(view, "go"));

  // The window goes once its page has clicked every link; its downloads started before that.
  ASSERT_TRUE(RunUntil([&] { return counter.started > 0; }));
  ASSERT_TRUE(RunUntil([] { return BrowserWindowCount() == 0; }));
  // A click may overtake the one before it while the engine still decides on it.
  ASSERT_GE(counter.started, 10);
  ASSERT_TRUE(counter.WaitUntilAllFinished(counter.started));
  // The window's page gets its one download of its own; the click was the opener's.
  EXPECT_EQ(counter.asked, 1);
}

TEST_F(PageDownloadsTest, AHeldKeyBanksNoDownloadsAndTheNextPageStartsWithoutTheKeys) {
  // A page counts the keys it gets and, once the key is let go, says how many and goes on to a page
  // whose timer starts ten downloads.
  LoopbackHttpServer::Routes routes{
      {"/keys.html", test_support::Page("text/html", R"html(<!DOCTYPE html>
<html><body style="margin: 0; height: 5000px"><script>
let presses = 0;
addEventListener('keydown', () => ++presses);
addEventListener('keyup', () => fetch('/presses/' + presses).finally(() => { location = '/timer.html'; }));
</script></body></html>)html")},
  };
  routes.emplace("/timer.html", test_support::Page("text/html", R"html(<!DOCTYPE html><html><body><script>
let n = 0;
const timer = setInterval(() => {
  const f = document.createElement('iframe');
  f.style.display = 'none';
  f.src = '/k' + ++n + '.bin';
  document.body.appendChild(f);
  if (n == 10) clearInterval(timer);
}, 200);
</script></body></html>)html"));
  for (int i = 1; i <= 10; ++i)
    routes.emplace("/k" + std::to_string(i) + ".bin", Whole(kAttachmentAnswer, "k"));
  LoopbackHttpServer server(std::move(routes));
  PaneWindow window;
  DownloadCounter counter(window);
  CountAsksWithoutDialogs(counter);
  window.Pane().NavigateTo(server.Url("/keys.html"));
  ASSERT_TRUE(window.WaitForLoads(window.loads + 1));
  // A click gives the page the keyboard; then two seconds of a held arrow key, which repeats.
  ASSERT_TRUE(MoveMouseTo(ScreenPoint(window.View(), wxPoint(400, 300))));
  ASSERT_TRUE(Xdotool("click 1"));
  ASSERT_TRUE(Xdotool("keydown Down"));
  RunUntil([] { return false; }, 2000);
  ASSERT_TRUE(Xdotool("keyup Down"));

  ASSERT_TRUE(counter.WaitUntilAllFinished(10)) << counter.started << " started";
  const auto paths = server.RequestedPaths();
  const auto presses = std::find_if(paths.begin(), paths.end(),
                                    [](const std::string& path) { return path.starts_with("/presses/"); });
  ASSERT_NE(presses, paths.end());
  EXPECT_GT(std::stoi(presses->substr(std::string("/presses/").size())), 20) << "the key did not repeat";
  // The page the user chose may start one download by itself; nothing the user gave the page before
  // counts for the next one.
  EXPECT_EQ(counter.asked, 1);
}

// The program starts no download of its own: one the engine starts with no page behind it (the
// engine's own API, as a program or an extension could call it) is never offered for saving, even while
// the pane's page could start one.
TEST_F(PageDownloadsTest, ADownloadWithNoPageBehindItIsNeverOffered) {
  LoopbackHttpServer server(LoopbackHttpServer::Routes{{"/alone.bin", Whole(kAttachmentAnswer, "alone")},
                                                       {"/page.html", test_support::TitledPage("page")}});
  PaneWindow window;
  window.Pane().NavigateTo(server.Url("/page.html"));
  ASSERT_TRUE(window.WaitForTitle("page"));
  DownloadCounter counter(window);
  CountAsksWithoutDialogs(counter);
  auto* view = WEBKIT_WEB_VIEW(window.View().GetNativeBackend());
  WebKitDownload* download =
      webkit_web_context_download_uri(webkit_web_view_get_context(view), server.Url("/alone.bin").c_str());
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(webkit_download_get_web_view(download), nullptr);
  ASSERT_TRUE(counter.WaitUntilAllFinished(1));
  g_object_unref(download);
  EXPECT_EQ(counter.asked, 0) << "a download with no page was offered for saving";
  EXPECT_EQ(FolderListing(DownloadFolderPath()), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvel::testing
