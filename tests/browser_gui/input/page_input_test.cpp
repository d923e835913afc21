// The browser's keys and mouse buttons on the pane's page, with real X input.
#include "browser/input/page_input.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "browser/input/find_dialog.h"
#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;
using test_support::LoopbackHttpServer;
using test_support::ServerStep;

test_support::ServerScript Html(const std::string& body) {
  return test_support::Page("text/html; charset=utf-8", body);
}

// Counts in its title, across loads of the session, how often it was shown: each return to it
// reports its pageshow anew.
constexpr char kFirst[] = R"html(<!DOCTYPE html>
<html><head><title>First</title>
<style>#next, #field { position: absolute; left: 20px; width: 200px; height: 30px; }</style>
<script>
addEventListener('pageshow', function () {
  sessionStorage.shown = (Number(sessionStorage.shown) || 0) + 1;
  document.title = 'First shown ' + sessionStorage.shown;
});
</script></head><body>
<a id="next" style="top: 20px" href="/second.html">next</a>
<input id="field" style="top: 80px">
</body></html>)html";

constexpr char kSecond[] = R"html(<!DOCTYPE html>
<html><head><title>Second</title></head><body><p>second</p></body></html>)html";

constexpr char kTall[] = R"html(<!DOCTYPE html>
<html><head><title>Tall</title></head><body style="height: 5000px"><p>tall</p></body></html>)html";

constexpr char kFind[] = R"html(<!DOCTYPE html>
<html><head><title>Find</title></head>
<body><p>A needle in a haystack, another needle, and a Needle with a capital.</p></body></html>)html";

class PageInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string slow_head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 100000\r\n\r\n"
        "<!DOCTYPE html><html><head><title>Slow</title></head><body><p>the rest never comes</p>" +
        // Enough for the engine to start parsing before the rest.
        std::string(4096, ' ');
    server_ = new LoopbackHttpServer(LoopbackHttpServer::Routes{
        {"/first.html", Html(kFirst)},
        {"/second.html", Html(kSecond)},
        {"/tall.html", Html(kTall)},
        {"/find.html", Html(kFind)},
        {"/slow.html", {ServerStep::Send(slow_head), ServerStep::Pause(60s)}},
    });
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override { window_ = std::make_unique<PaneWindow>(); }
  void TearDown() override { window_.reset(); }

  WebKitWebView* Page() { return WEBKIT_WEB_VIEW(window_->View().GetNativeBackend()); }

  void Open(const std::string& path, const std::string& title) {
    window_->Pane().NavigateTo(server_->Url(path));
    ASSERT_TRUE(window_->WaitForTitle(title)) << window_->Title();
  }

  // A click that gives the page the keyboard, with the element it focuses. The page reports where its
  // focus is: the engine may hand the page a key before a click that came first.
  void ClickToFocus(wxPoint screen, const std::string& focused_tag) {
    ASSERT_TRUE(MoveMouseTo(screen));
    ASSERT_TRUE(Xdotool("click 1"));
    ASSERT_TRUE(RunUntil([&] {
      return gtk_widget_is_focus(GTK_WIDGET(Page())) &&
             Evaluate(Page(), "document.activeElement.tagName") == focused_tag;
    }));
  }
  // A click on an empty part of the page (every page here leaves it empty): no element is focused.
  void FocusPage() { ClickToFocus(ScreenPoint(window_->View(), wxPoint(300, 400)), "BODY"); }

  int RequestsFor(const std::string& path) const {
    const auto paths = server_->RequestedPaths();
    return static_cast<int>(std::count(paths.begin(), paths.end(), path));
  }

  static LoopbackHttpServer* server_;
  std::unique_ptr<PaneWindow> window_;
};

LoopbackHttpServer* PageInputTest::server_ = nullptr;

TEST_F(PageInputTest, KeysAndSideButtonsGoBackAndForward) {
  struct Case {
    const char* what;
    const char* back;  // xdotool command
    const char* forward;
  };
  const Case cases[] = {
      {"Alt and the arrows", "key alt+Left", "key alt+Right"},
      {"mouse buttons 8 and 9", "click 8", "click 9"},
      {"Backspace outside a text field, with Shift forward", "key BackSpace", "key shift+BackSpace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_->Pane().NavigateTo(server_->Url("/first.html"));
    ASSERT_TRUE(RunUntil([&] { return window_->Title().rfind("First shown", 0) == 0; })) << window_->Title();
    const std::string shown = window_->Title();
    FocusPage();
    ASSERT_TRUE(ClickElement(Page(), "next"));
    ASSERT_TRUE(window_->WaitForTitle("Second")) << window_->Title();

    ASSERT_TRUE(Xdotool(c.back));
    // Back on the first page, which reports that it was shown once more.
    const std::string shown_again = "First shown " + std::to_string(std::stoi(shown.substr(12)) + 1);
    EXPECT_TRUE(window_->WaitForTitle(shown_again)) << window_->Title();
    EXPECT_EQ(window_->Url(), server_->Url("/first.html"));

    ASSERT_TRUE(Xdotool(c.forward));
    EXPECT_TRUE(window_->WaitForTitle("Second")) << window_->Title();
  }
}

TEST_F(PageInputTest, BackOnTheFirstPageKeepsItAndNeverEmptiesThePane) {
  window_->Pane().NavigateTo(server_->Url("/first.html"));
  ASSERT_TRUE(RunUntil([&] { return window_->Title().rfind("First shown", 0) == 0; })) << window_->Title();
  FocusPage();
  const auto commits_before = window_->committed.size();
  ASSERT_TRUE(Xdotool("key alt+Left"));
  // A step back would commit the view's starting blank page within this time.
  RunUntil([] { return false; }, 1000);
  EXPECT_EQ(window_->committed.size(), commits_before);
  EXPECT_EQ(window_->Url(), server_->Url("/first.html"));
}

TEST_F(PageInputTest, BackspaceInATextFieldEditsTheField) {
  Open("/second.html", "Second");
  window_->Pane().NavigateTo(server_->Url("/first.html"));
  ASSERT_TRUE(RunUntil([&] { return window_->Title().rfind("First shown", 0) == 0; })) << window_->Title();
  ClickToFocus(ElementCentreOnScreen(Page(), "field"), "INPUT");
  ASSERT_TRUE(Xdotool("type abc"));
  // The letters arrive while the test waits; "ab" on the way to "abc" must not pass for the Backspace.
  ASSERT_TRUE(RunUntil([&] { return Evaluate(Page(), "document.getElementById('field').value") == "abc"; }))
      << Evaluate(Page(), "document.getElementById('field').value");

  ASSERT_TRUE(Xdotool("key BackSpace"));
  EXPECT_TRUE(RunUntil([&] { return Evaluate(Page(), "document.getElementById('field').value") == "ab"; }))
      << Evaluate(Page(), "document.getElementById('field').value");
  // Emptied, and one Backspace more on the empty field. The letter typed after it went through the
  // same handlers after the Backspaces: once the page has it, a step back would have been asked for,
  // and the engine takes such a step as the pending address at once.
  const auto commits_before = window_->committed.size();
  ASSERT_TRUE(Xdotool("key BackSpace BackSpace BackSpace"));
  ASSERT_TRUE(Xdotool("type x"));
  ASSERT_TRUE(RunUntil([&] { return Evaluate(Page(), "document.getElementById('field').value") == "x"; }));
  EXPECT_EQ(window_->Url(), server_->Url("/first.html")) << "went back from a text field";
  EXPECT_FALSE(webkit_web_view_is_loading(Page())) << "a navigation started from a text field";
  EXPECT_EQ(window_->committed.size(), commits_before);

  // Outside the field the same key goes back.
  FocusPage();
  ASSERT_TRUE(Xdotool("key BackSpace"));
  EXPECT_TRUE(window_->WaitForTitle("Second")) << window_->Title();
}

TEST_F(PageInputTest, F5AndCtrlRReloadThePage) {
  Open("/second.html", "Second");
  FocusPage();
  for (const char* key : {"F5", "ctrl+r"}) {
    SCOPED_TRACE(key);
    const int before = RequestsFor("/second.html");
    ASSERT_TRUE(Xdotool(std::string("key ") + key));
    EXPECT_TRUE(RunUntil([&] { return RequestsFor("/second.html") == before + 1; }));
    EXPECT_TRUE(window_->WaitForLoads(window_->loads + 1));
  }
}

TEST_F(PageInputTest, EscapeStopsALoad) {
  Open("/tall.html", "Tall");
  window_->Pane().NavigateTo(server_->Url("/slow.html"));
  ASSERT_TRUE(window_->WaitForTitle("Slow")) << window_->Title();
  ASSERT_TRUE(webkit_web_view_is_loading(Page()));
  FocusPage();
  ASSERT_TRUE(Xdotool("key Escape"));
  EXPECT_TRUE(RunUntil([&] { return !webkit_web_view_is_loading(Page()); }, 5000));
}

TEST_F(PageInputTest, CtrlWithPlusMinusZeroAndTheWheelZooms) {
  Open("/tall.html", "Tall");
  FocusPage();
  struct Step {
    const char* input;  // xdotool command
    double zoom;
  };
  const Step steps[] = {
      {"key ctrl+plus", 1.1},
      {"key ctrl+equal", 1.25},
      {"key ctrl+KP_Add", 1.5},
      {"key ctrl+minus", 1.25},
      {"key ctrl+KP_Subtract", 1.1},
      {"key ctrl+0", 1.0},
      {"keydown ctrl click 4 keyup ctrl", 1.1},
      {"keydown ctrl click 4 click 4 keyup ctrl", 1.5},
      {"keydown ctrl click 5 keyup ctrl", 1.25},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.input);
    ASSERT_TRUE(Xdotool(step.input));
    EXPECT_TRUE(RunUntil([&] {
      return std::abs(webkit_web_view_get_zoom_level(Page()) - step.zoom) < 0.001;
    })) << webkit_web_view_get_zoom_level(Page());
  }
  // Ctrl and the wheel never scrolled the page; the wheel alone does, and does not zoom.
  EXPECT_EQ(Evaluate(Page(), "window.scrollY"), "0");
  ASSERT_TRUE(Xdotool("click 5"));
  EXPECT_TRUE(RunUntil([&] { return Evaluate(Page(), "window.scrollY") != "0"; }));
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(Page()), 1.25);
}

FindDialog* OpenFindDialog() {
  for (wxWindow* top : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<FindDialog*>(top); dialog && dialog->IsShown()) return dialog;
  }
  return nullptr;
}

template <class Control>
Control* ChildOf(wxWindow* parent, const wxString& label = wxString()) {
  for (wxWindow* child : parent->GetChildren()) {
    auto* control = dynamic_cast<Control*>(child);
    if (control && (label.empty() || control->GetLabel() == label)) return control;
  }
  return nullptr;
}

bool ClickOn(wxWindow* control) {
  const wxRect rect = control->GetScreenRect();
  return MoveMouseTo(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)) && Xdotool("click 1");
}

TEST_F(PageInputTest, CtrlFOpensTheFindDialogThatFindsText) {
  Open("/find.html", "Find");
  // What the engine's find controller reports: the last count of matches, and how many counts.
  struct Counted {
    unsigned matches = 0;
    int reports = 0;
  } counted;
  WebKitFindController* finder = webkit_web_view_get_find_controller(Page());
  const gulong handler = g_signal_connect(finder, "counted-matches",
                                          G_CALLBACK(+[](WebKitFindController*, guint count, Counted* seen) {
                                            seen->matches = count;
                                            ++seen->reports;
                                          }),
                                          &counted);

  FocusPage();
  ASSERT_TRUE(Xdotool("key ctrl+f"));
  ASSERT_TRUE(RunUntil([] { return OpenFindDialog() != nullptr; }));
  FindDialog* dialog = OpenFindDialog();
  EXPECT_EQ(dialog->View(), Page());
  auto* text = ChildOf<wxTextCtrl>(dialog);
  ASSERT_NE(text, nullptr);
  // Keys go where the pointer is: the dialog's text field, which has the dialog's focus.
  ASSERT_TRUE(ClickOn(text));
  ASSERT_TRUE(Xdotool("type needle"));
  ASSERT_TRUE(Xdotool("key Return"));
  EXPECT_TRUE(RunUntil([&] { return counted.reports == 1; }));
  EXPECT_EQ(counted.matches, 3u);
  EXPECT_EQ(Evaluate(Page(), "window.getSelection().toString()"), "needle");

  auto* match_case = ChildOf<wxCheckBox>(dialog);
  ASSERT_NE(match_case, nullptr);
  ASSERT_TRUE(ClickOn(match_case));
  ASSERT_TRUE(RunUntil([&] { return match_case->GetValue(); }));
  ASSERT_TRUE(ClickOn(ChildOf<wxButton>(dialog)));  // the first button: Next
  EXPECT_TRUE(RunUntil([&] { return counted.reports == 2; }));
  EXPECT_EQ(counted.matches, 2u);

  // Escape closes the dialog.
  ASSERT_TRUE(ClickOn(text));
  ASSERT_TRUE(Xdotool("key Escape"));
  EXPECT_TRUE(RunUntil([] { return OpenFindDialog() == nullptr; }));
  g_signal_handler_disconnect(finder, handler);
}

}  // namespace
}  // namespace quorvel::testing
