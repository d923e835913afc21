// Downloads a page starts without its user: the first is asked, the rest are refused without a dialog
// and a notice above the page says so once; a click of the user's allows one more; twenty links clicked
// by script at once ask once.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>
#include <wx/infobar.h>
#include <wx/stattext.h>

#include <string>

#include "browser/downloads/blocked_downloads_notice.h"
#include "browser/downloads/download_dialog.h"
#include "browser/downloads/download_manager.h"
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
  for (int i = 1; i <= 8; ++i) routes.emplace("/t" + std::to_string(i) + ".bin", Whole(kAttachmentAnswer, "t"));
  for (int i = 1; i <= 5; ++i) routes.emplace("/c" + std::to_string(i) + ".bin", Whole(kAttachmentAnswer, "c"));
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

}  // namespace
}  // namespace quorvel::testing
