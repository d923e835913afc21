// New-window requests from the pane's page, driven by real clicks: each opens a browser window of
// the program's own showing the page, with the pane's keys and right-click rule.
#include "browser/windows/new_window.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/common/view_record.h"
#include "browser/downloads/download_manager.h"
#include "browser/input/message_hook.h"
#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

test_support::ServerScript Html(const std::string& body) {
  return test_support::Page("text/html; charset=utf-8", body);
}

constexpr char kOpener[] = R"html(<!DOCTYPE html>
<html><head><title>Opener</title>
<style>#open, #blank, #submit, #counter, #gbk, #download, #huge { position: absolute; left: 20px; width: 240px; height: 40px; }</style>
<script>document.cookie = 'session=shared';</script></head><body>
<button id="open" style="top: 20px"
  onclick="window.open('/opened.html', 'popup', 'left=200,top=150,width=420,height=310')">open</button>
<a id="blank" style="top: 80px" href="/opened.html" target="_blank">blank link</a>
<form action="/opened.html" target="_blank"><input type="hidden" name="from" value="form">
<input id="submit" type="submit" style="top: 140px" value="blank form"></form>
<button id="counter" style="top: 200px" onclick="window.open('/counter.html', '', 'width=500,height=400')">counter</button>
<button id="gbk" style="top: 260px" onclick="window.open('/gbk.html')">gbk</button>
<a id="download" style="top: 320px" href="/file.zip" target="_blank">download</a>
<button id="huge" style="top: 380px"
  onclick="window.open('/opened.html', 'huge', 'left=300,top=200,width=5000,height=4000')">huge</button>
</body></html>)html";

// Says in its title whether it shares the opener's session and can reach the opener.
constexpr char kOpened[] = R"html(<!DOCTYPE html>
<html><head><title>Opened</title>
<style>button { position: absolute; left: 20px; width: 200px; height: 40px; }</style>
<script>
document.title = 'Opened: ' + document.cookie + ', opener ' + (window.opener ? window.opener.document.title : 'none');
</script></head><body>
<button id="close" style="top: 20px" onclick="window.close()">close</button>
<button id="again" style="top: 80px" onclick="window.open('/again.html', '', 'width=300,height=200')">again</button>
</body></html>)html";

constexpr char kAgain[] = R"html(<!DOCTYPE html>
<html><head><script>document.title = 'Again, opener ' + (window.opener ? window.opener.location.pathname : 'none');
</script></head><body></body></html>)html";

// Asks for a window while it loads, without any click, and says what the engine answered.
constexpr char kScripted[] = R"html(<!DOCTYPE html>
<html><head><script>
var opened = window.open('/opened.html');
document.title = 'Scripted: ' + (opened ? 'opened' : 'blocked');
</script></head><body></body></html>)html";

// Counts the presses of each button in its title; keeps the engine's context menu closed.
constexpr char kCounter[] = R"html(<!DOCTYPE html>
<html><head><title>L0 R0</title>
<style>html, body { margin: 0; width: 100%; height: 100%; }</style>
<script>
var left = 0, right = 0;
addEventListener('mousedown', function (e) {
  if (e.button == 0) left++;
  if (e.button == 2) right++;
  document.title = 'L' + left + ' R' + right;
});
addEventListener('contextmenu', function (e) { e.preventDefault(); });
</script></head><body></body></html>)html";

// Counts the keys it gets, and asks for twenty windows for a click on its button, which stays in
// place while the keys scroll the page.
constexpr char kHeld[] = R"html(<!DOCTYPE html>
<html><head><title>Held</title>
<style>body { margin: 0; height: 5000px; } #many { position: fixed; left: 20px; top: 20px; width: 240px; height: 40px; }</style>
<script>
var presses = 0;
addEventListener('keydown', function () { presses++; });
function openMany() {
  var opened = 0;
  for (var i = 0; i < 20; ++i) if (window.open('/counter.html', '', 'width=300,height=200')) opened++;
  document.title = 'opened ' + opened;
}
</script></head><body><button id="many" onclick="openMany()">many</button></body></html>)html";

// Asks for a window for each press of "a" it gets (the engine may take a press after a release it
// never saw for a repeat; the page asks all the same), and says how many opened.
constexpr char kKeyOpens[] = R"html(<!DOCTYPE html>
<html><head><title>opened 0</title>
<style>html, body { margin: 0; width: 100%; height: 100%; }</style>
<script>
var opened = 0;
addEventListener('keydown', function (e) {
  if (e.key != 'a') return;
  if (window.open('/counter.html', '', 'left=1100,top=0,width=300,height=200')) opened++;
  document.title = 'opened ' + opened;
});
</script></head><body></body></html>)html";

const std::string kSharedTitle = "Opened: session=shared, opener Opener";
const std::string kNoOpenerTitle = "Opened: session=shared, opener none";

// The program's browser windows, shown or not, but for those already closing.
std::vector<BrowserWindow*> BrowserWindows() {
  std::vector<BrowserWindow*> windows;
  for (wxWindow* top : wxTopLevelWindows) {
    if (auto* window = dynamic_cast<BrowserWindow*>(top); window && !window->IsBeingDeleted()) {
      windows.push_back(window);
    }
  }
  return windows;
}

// The program's rule: right-button press and release withheld on every browser view's page.
void WithholdRightButtonInBrowserViews() {
  InstallAppMessageHook([](GdkEvent* message, bool& handled) {
    if (IsRightButtonInBrowserView(message)) handled = true;
  });
}

class NewWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new LoopbackHttpServer(LoopbackHttpServer::Routes{
        {"/opener.html", Html(kOpener)},
        {"/opened.html", Html(kOpened)},
        {"/opened.html?from=form", Html(kOpened)},
        {"/again.html", Html(kAgain)},
        {"/scripted.html", Html(kScripted)},
        {"/counter.html", Html(kCounter)},
        {"/held.html", Html(kHeld)},
        {"/key-opens.html", Html(kKeyOpens)},
        // "中文" in GBK, with no encoding declared anywhere.
        {"/gbk.html", test_support::Page("text/html",
                                         "<html><head><title>GBK</title></head>"
                                         "<body><p>\xd6\xd0\xce\xc4</p></body></html>")},
        {"/file.zip",
         {test_support::ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n"
                                         "Content-Disposition: attachment; filename=\"file.zip\"\r\n"
                                         "Content-Length: 4\r\nConnection: close\r\n\r\nPK\x03\x04"),
          test_support::ServerStep::Close()}},
    });
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    WithholdRightButtonInBrowserViews();
    window_ = std::make_unique<PaneWindow>();
    window_->Pane().NavigateTo(server_->Url("/opener.html"));
    ASSERT_TRUE(window_->WaitForTitle("Opener")) << window_->Title();
  }

  void TearDown() override {
    InstallAppMessageHook([](GdkEvent*, bool&) {});
    window_.reset();
    EXPECT_TRUE(BrowserWindows().empty()) << "browser windows outlived the window that owns them";
  }

  WebKitWebView* Pane() { return WEBKIT_WEB_VIEW(window_->View().GetNativeBackend()); }

  // Waits for the next browser window to be on screen with its page's title.
  BrowserWindow* WaitForWindow(std::size_t count, const std::string& title) {
    BrowserWindow* found = nullptr;
    RunUntil([&] {
      const auto windows = BrowserWindows();
      if (windows.size() < count) return false;
      found = windows.back();
      return found->IsShown() && TitleOf(found->View()) == title;
    });
    EXPECT_NE(found, nullptr);
    if (found) {
      EXPECT_EQ(TitleOf(found->View()), title);
    }
    return found;
  }

  void CloseAndWait(BrowserWindow* window) {
    const auto before = BrowserWindows().size();
    window->Close();
    EXPECT_TRUE(RunUntil([&] { return BrowserWindows().size() == before - 1; }));
  }

  static LoopbackHttpServer* server_;
  std::unique_ptr<PaneWindow> window_;
};

LoopbackHttpServer* NewWindowTest::server_ = nullptr;

TEST_F(NewWindowTest, EachClickedRequestOpensABrowserWindowShowingThePage) {
  struct Case {
    const char* what;
    const char* element;
    std::string title;  // the new page's, and so its window's
  };
  // A link or form with a target of "_blank" opens without an opener, as the engine has it.
  const Case cases[] = {
      {"window.open from a click handler", "open", kSharedTitle},
      {"link with target _blank", "blank", kNoOpenerTitle},
      {"form with target _blank", "submit", kNoOpenerTitle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ClickElement(Pane(), c.element));
    BrowserWindow* window = WaitForWindow(1, c.title);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle().utf8_string(), c.title);
    EXPECT_TRUE(window->GetParent() == &window_->Frame()) << "not owned by the main window";
    // The pane is alive and still shows its page.
    EXPECT_EQ(Evaluate(Pane(), "document.title"), "Opener");
    CloseAndWait(window);
  }
}

TEST_F(NewWindowTest, WindowTakesThePlaceThePageAskedFor) {
  ASSERT_TRUE(ClickElement(Pane(), "open"));
  BrowserWindow* window = WaitForWindow(1, kSharedTitle);
  ASSERT_NE(window, nullptr);
  // Without a window manager the window is exactly where it was put.
  EXPECT_EQ(window->GetClientSize(), wxSize(420, 310));
  EXPECT_EQ(window->GetPosition(), wxPoint(200, 150));
  EXPECT_EQ(Evaluate(window->View(), "window.innerWidth + 'x' + window.innerHeight"), "420x310");
}

TEST_F(NewWindowTest, WindowLargerThanTheScreenIsKeptOnTheWorkArea) {
  ASSERT_TRUE(ClickElement(Pane(), "huge"));
  BrowserWindow* window = WaitForWindow(1, kSharedTitle);
  ASSERT_NE(window, nullptr);
  const int display = wxDisplay::GetFromWindow(window);
  const wxRect work_area =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  const wxRect box = window->GetScreenRect();
  EXPECT_TRUE(work_area.Contains(box))
      << "window " << box.x << "," << box.y << " " << box.width << "x" << box.height << " on the work area "
      << work_area.x << "," << work_area.y << " " << work_area.width << "x" << work_area.height;
  // The page sees the window it got.
  const wxSize client = window->GetClientSize();
  EXPECT_EQ(Evaluate(window->View(), "window.innerWidth + 'x' + window.innerHeight"),
            std::to_string(client.x) + "x" + std::to_string(client.y));
}

TEST_F(NewWindowTest, PageClosesItsWindowWithWindowClose) {
  ASSERT_TRUE(ClickElement(Pane(), "open"));
  BrowserWindow* window = WaitForWindow(1, kSharedTitle);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ClickElement(window->View(), "close"));
  EXPECT_TRUE(RunUntil([] { return BrowserWindows().empty(); }));
  EXPECT_EQ(Evaluate(Pane(), "document.title"), "Opener");
}

// What the program keeps about a view (its record, and each of the record's parts) comes with the view
// and goes once the engine lets the view go, after its window closed.
TEST_F(NewWindowTest, ClosedWindowsViewTakesItsRecordWithIt) {
  const std::size_t before = LiveViewRecordsForTesting();
  const std::size_t parts_before = LiveViewPartsForTesting();
  ASSERT_TRUE(ClickElement(Pane(), "open"));
  BrowserWindow* window = WaitForWindow(1, kSharedTitle);
  ASSERT_NE(window, nullptr);
  const ViewRecord* record = RecordOf(window->View());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(LiveViewRecordsForTesting(), before + 1);
  // A browser window's view has every part a view can have.
  EXPECT_TRUE(record->input && record->bar && record->failure && record->page);
  EXPECT_EQ(LiveViewPartsForTesting(), parts_before + 4);
  ASSERT_TRUE(ClickElement(window->View(), "close"));
  EXPECT_TRUE(RunUntil([&] { return LiveViewRecordsForTesting() == before; }))
      << LiveViewRecordsForTesting() - before << " record(s) outlived their views";
  EXPECT_EQ(LiveViewPartsForTesting(), parts_before)
      << LiveViewPartsForTesting() - parts_before << " part(s) outlived their records";
  EXPECT_EQ(Evaluate(Pane(), "document.title"), "Opener");
}

TEST_F(NewWindowTest, NewWindowOpensFurtherWindowsTheSameWay) {
  ASSERT_TRUE(ClickElement(Pane(), "open"));
  BrowserWindow* first = WaitForWindow(1, kSharedTitle);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(ClickElement(first->View(), "again"));
  BrowserWindow* second = WaitForWindow(2, "Again, opener /opened.html");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->GetParent() == &window_->Frame()) << "not owned by the main window";
}

TEST_F(NewWindowTest, RequestWithoutAClickStaysBlocked) {
  const auto requests_before = server_->RequestedPaths().size();
  window_->Pane().NavigateTo(server_->Url("/scripted.html"));
  // The page ran its request: the engine answered it with no window. The engine asks for a window
  // before window.open returns, so one would be there by now.
  ASSERT_TRUE(window_->WaitForTitle("Scripted: blocked")) << window_->Title();
  EXPECT_TRUE(BrowserWindows().empty());
  // A clicked request after it: once its window shows its page, a window of the blocked request,
  // asked for earlier, would have asked the server for its page too.
  window_->Pane().NavigateTo(server_->Url("/opener.html"));
  ASSERT_TRUE(window_->WaitForTitle("Opener")) << window_->Title();
  ASSERT_TRUE(ClickElement(Pane(), "counter"));
  ASSERT_NE(WaitForWindow(1, "L0 R0"), nullptr);
  EXPECT_EQ(BrowserWindows().size(), 1u);
  const auto paths = server_->RequestedPaths();
  EXPECT_EQ(std::count(paths.begin() + requests_before, paths.end(), "/opened.html"), 0);
}

TEST_F(NewWindowTest, AHeldKeyBanksNoWindowsForALaterClick) {
  window_->Pane().NavigateTo(server_->Url("/held.html"));
  ASSERT_TRUE(window_->WaitForTitle("Held")) << window_->Title();
  // A click gives the page the keyboard; then two seconds of a held arrow key, which repeats.
  ASSERT_TRUE(MoveMouseTo(ScreenPoint(window_->View(), wxPoint(500, 400))));
  ASSERT_TRUE(Xdotool("click 1"));
  ASSERT_TRUE(Xdotool("keydown Down"));
  RunUntil([] { return false; }, 2000);
  ASSERT_TRUE(Xdotool("keyup Down"));
  const std::string presses = Evaluate(Pane(), "presses");
  ASSERT_GT(std::stoi(presses.empty() ? "0" : presses), 20) << "the key did not repeat";
  // The click asks for twenty windows: it gets one, whatever came before it.
  ASSERT_TRUE(ClickElement(Pane(), "many"));
  EXPECT_TRUE(window_->WaitForTitle("opened 1")) << window_->Title();
  ASSERT_NE(WaitForWindow(1, "L0 R0"), nullptr);
  EXPECT_EQ(BrowserWindows().size(), 1u);
}

// A key goes down in the pane and comes up in another window (the page opened one as it went down, or
// the user moved on): once the pane has the keyboard again, the key's next press is the user's.
TEST_F(NewWindowTest, AKeyReleasedInAnotherWindowIsPressedAnewInThePane) {
  window_->Pane().NavigateTo(server_->Url("/key-opens.html"));
  ASSERT_TRUE(window_->WaitForTitle("opened 0")) << window_->Title();
  auto* elsewhere = new wxFrame(nullptr, wxID_ANY, "elsewhere", wxPoint(1100, 400), wxSize(300, 200));
  const std::unique_ptr<wxFrame, void (*)(wxFrame*)> close_elsewhere(elsewhere, [](wxFrame* frame) { frame->Destroy(); });
  elsewhere->Show();
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(elsewhere->GetHandle()); }));
  ASSERT_TRUE(MoveMouseTo(ScreenPoint(window_->View(), wxPoint(500, 400))));
  ASSERT_TRUE(Xdotool("click 1"));
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_is_focus(GTK_WIDGET(Pane())); }));
  // Whatever fails below, the key does not stay down for the tests after.
  const std::unique_ptr<const char, void (*)(const char*)> release_a("keyup a", [](const char* up) { Xdotool(up); });
  ASSERT_TRUE(Xdotool("keydown a"));
  EXPECT_TRUE(window_->WaitForTitle("opened 1")) << window_->Title();
  ASSERT_NE(WaitForWindow(1, "L0 R0"), nullptr);
  ASSERT_TRUE(Xdotool("search --name '^elsewhere$' windowfocus --sync"));
  ASSERT_TRUE(RunUntil([&] { return !gtk_window_has_toplevel_focus(GTK_WINDOW(window_->Frame().GetHandle())); }));
  ASSERT_TRUE(Xdotool("keyup a"));
  ASSERT_TRUE(Xdotool("search --name '^pane$' windowfocus --sync"));
  ASSERT_TRUE(RunUntil([&] {
    return gtk_window_has_toplevel_focus(GTK_WINDOW(window_->Frame().GetHandle())) &&
           gtk_widget_is_focus(GTK_WIDGET(Pane()));
  }));
  ASSERT_TRUE(Xdotool("key a"));
  EXPECT_TRUE(window_->WaitForTitle("opened 2")) << "the press after the key came up elsewhere counted as held";
  ASSERT_NE(WaitForWindow(2, "L0 R0"), nullptr);
}

TEST_F(NewWindowTest, NewWindowHasThePaneKeysAndRightClickRule) {
  ASSERT_TRUE(ClickElement(Pane(), "counter"));
  BrowserWindow* window = WaitForWindow(1, "L0 R0");
  ASSERT_NE(window, nullptr);
  WebKitWebView* view = window->View();
  const wxPoint middle = window->ClientToScreen(wxPoint(250, 200));
  ASSERT_TRUE(MoveMouseTo(middle));

  // A right click, then a left one: once the left is counted, the right has been withheld.
  ASSERT_TRUE(Xdotool("click 3"));
  ASSERT_TRUE(Xdotool("click 1"));
  EXPECT_TRUE(WaitForTitleOf(view, "L1 R0")) << TitleOf(view);

  // F5 on the page: the server sees the page asked for again.
  const auto paths = server_->RequestedPaths();
  const auto counter_requests = std::count(paths.begin(), paths.end(), "/counter.html");
  ASSERT_TRUE(Xdotool("key F5"));
  EXPECT_TRUE(RunUntil([&] {
    const auto now = server_->RequestedPaths();
    return std::count(now.begin(), now.end(), "/counter.html") == counter_requests + 1;
  }));
  EXPECT_TRUE(WaitForTitleOf(view, "L0 R0")) << TitleOf(view);
  // Ctrl+plus zooms this window's page, not the pane's.
  ASSERT_TRUE(Xdotool("key ctrl+plus"));
  EXPECT_TRUE(RunUntil([&] { return webkit_web_view_get_zoom_level(view) > 1.05; }));
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(Pane()), 1.0);
}

TEST_F(NewWindowTest, NewWindowReadsAPageWithoutADeclaredEncodingAsGbkToo) {
  ASSERT_TRUE(ClickElement(Pane(), "gbk"));
  BrowserWindow* window = WaitForWindow(1, "GBK");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(webkit_web_view_get_settings(window->View()), webkit_web_view_get_settings(Pane()));
  EXPECT_EQ(Evaluate(window->View(), "document.characterSet"), "GBK");
  EXPECT_EQ(Evaluate(window->View(), "document.body.innerText"), "中文");
}

TEST_F(NewWindowTest, WindowOpenedForADownloadHidesAndClosesOnceTheDownloadEnds) {
  // The program's downloads, with the save dialog answered as a user who cancels: nothing is written.
  struct Asked {
    std::string name;
    std::size_t windows = 0;
    bool shown = true;
  } asked;
  DownloadManager& downloads = DownloadManager::Instance();
  downloads.SetDestinationAsker(
      [&asked](const std::string&, const std::string& name) -> std::optional<std::string> {
        asked.name = name;
        const auto windows = BrowserWindows();
        asked.windows = windows.size();
        asked.shown = !windows.empty() && windows.front()->IsShown();
        return std::nullopt;
      });
  struct PutTheDialogBack {
    DownloadManager& downloads;
    ~PutTheDialogBack() { downloads.SetDestinationAsker(nullptr); }
  } put_back{downloads};

  ASSERT_TRUE(ClickElement(Pane(), "download"));
  ASSERT_TRUE(RunUntil([&] { return !asked.name.empty(); }));
  EXPECT_EQ(asked.name, "file.zip");
  // While the user is asked, the window the link opened is still there (the dialog may belong to it),
  // but out of sight.
  EXPECT_EQ(asked.windows, 1u);
  EXPECT_FALSE(asked.shown) << "the empty window stayed on screen";
  EXPECT_TRUE(RunUntil([] { return BrowserWindows().empty(); })) << "the window outlived its download";
}

TEST_F(NewWindowTest, ClosingTheOwnerClosesItsWindows) {
  ASSERT_TRUE(ClickElement(Pane(), "open"));
  ASSERT_NE(WaitForWindow(1, kSharedTitle), nullptr);
  ASSERT_TRUE(ClickElement(Pane(), "blank"));
  ASSERT_NE(WaitForWindow(2, kNoOpenerTitle), nullptr);
  window_.reset();
  EXPECT_TRUE(BrowserWindows().empty());
}

}  // namespace
}  // namespace quorvel::testing
