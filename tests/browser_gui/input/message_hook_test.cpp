#include "browser/input/message_hook.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "pane_window.h"
#include "run_until.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

// Counts, in its title, the input the page receives: left presses, right presses, right
// releases, context-menu events and context-menu key presses. It keeps the engine's own
// context menu closed.
constexpr char kCounterPage[] = R"(<!DOCTYPE html>
<html><head><title>L0 R0 U0 M0 K0</title>
<style>html, body { margin: 0; width: 100%; height: 100%; }</style>
<script>
var seen = {L: 0, R: 0, U: 0, M: 0, K: 0};
function show() {
  document.title = ['L', 'R', 'U', 'M', 'K'].map(function (k) { return k + seen[k]; }).join(' ');
}
addEventListener('mousedown', function (e) {
  if (e.button == 0) seen.L++;
  if (e.button == 2) seen.R++;
  show();
});
addEventListener('mouseup', function (e) { if (e.button == 2) seen.U++; show(); });
addEventListener('contextmenu', function (e) { seen.M++; e.preventDefault(); show(); });
addEventListener('keydown', function (e) { if (e.key == 'ContextMenu') seen.K++; show(); });
</script></head><body tabindex="0"></body></html>)";

struct Seen {
  int left = -1, right = -1, right_up = -1, menu = -1, menu_key = -1;
};

Seen ParseSeen(const std::string& title) {
  Seen seen;
  std::sscanf(title.c_str(), "L%d R%d U%d M%d K%d", &seen.left, &seen.right, &seen.right_up, &seen.menu,
              &seen.menu_key);
  return seen;
}

void WithholdRightButtonIn(BrowserPane& pane) {
  InstallAppMessageHook([&pane](GdkEvent* message, bool& handled) {
    if (IsRightButtonInside(message, pane.HookWidget())) handled = true;
  });
}

void PassEverything() {
  InstallAppMessageHook([](GdkEvent*, bool&) {});
}

class MessageHookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new LoopbackHttpServer(LoopbackHttpServer::Routes{
        {"/counter.html", test_support::Page("text/html; charset=utf-8", kCounterPage)}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    window_ = std::make_unique<PaneWindow>();
    WithholdRightButtonIn(window_->Pane());
    window_->Pane().NavigateTo(server_->Url("/counter.html"));
    ASSERT_TRUE(window_->WaitForTitle("L0 R0 U0 M0 K0")) << window_->Title();
  }

  void TearDown() override {
    PassEverything();
    window_.reset();
  }

  Seen PageSaw() const { return ParseSeen(window_->Title()); }

  void ClickPage(const std::string& xdotool_click) {
    wxWebView& view = window_->View();
    ASSERT_TRUE(
        MoveMouseTo(ScreenPoint(view, wxPoint(view.GetClientSize().x / 2, view.GetClientSize().y / 2))));
    ASSERT_TRUE(Xdotool(xdotool_click));
  }

  // A left click after the input under test: once the page has counted it, everything sent
  // before it has been delivered or withheld.
  Seen SettleWithLeftClick() {
    const int left_before = PageSaw().left;
    ClickPage("click 1");
    EXPECT_TRUE(RunUntil([&] { return PageSaw().left == left_before + 1; })) << window_->Title();
    return PageSaw();
  }

  static LoopbackHttpServer* server_;
  std::unique_ptr<PaneWindow> window_;
};

LoopbackHttpServer* MessageHookTest::server_ = nullptr;

TEST_F(MessageHookTest, RightClickOnThePageNeverReachesIt) {
  // Without the hook the page sees the right click: the input really arrives.
  PassEverything();
  ClickPage("click 3");
  Seen seen = SettleWithLeftClick();
  ASSERT_EQ(seen.right, 1);
  ASSERT_EQ(seen.right_up, 1);
  ASSERT_EQ(seen.menu, 1);

  WithholdRightButtonIn(window_->Pane());
  ClickPage("click 3");
  seen = SettleWithLeftClick();
  EXPECT_EQ(seen.right, 1);
  EXPECT_EQ(seen.right_up, 1);
  EXPECT_EQ(seen.menu, 1);
  EXPECT_EQ(seen.left, 2);
}

TEST_F(MessageHookTest, SecondPressOfARightDoubleClickReachesThePage) {
  // GTK reports the second press twice: as a plain press, which is withheld, and as a
  // double-click press, which passes. The page sees that one press and neither release.
  ClickPage("click --repeat 2 --delay 60 3");
  const Seen seen = SettleWithLeftClick();
  EXPECT_EQ(seen.right, 1) << window_->Title();
  EXPECT_EQ(seen.right_up, 0) << window_->Title();
}

TEST_F(MessageHookTest, ContextMenuKeyReachesThePage) {
  SettleWithLeftClick();  // the page takes the keyboard focus
  ASSERT_TRUE(Xdotool("key Menu"));
  EXPECT_TRUE(RunUntil([&] { return PageSaw().menu_key == 1 && PageSaw().menu == 1; })) << window_->Title();
  ASSERT_TRUE(Xdotool("key shift+F10"));
  EXPECT_TRUE(RunUntil([&] { return PageSaw().menu == 2; })) << window_->Title();
}

TEST_F(MessageHookTest, RightClickOnTheListBesideThePaneReachesTheList) {
  wxListCtrl& list = window_->List();
  wxRect item;
  ASSERT_TRUE(list.GetItemRect(1, item));
  ASSERT_TRUE(MoveMouseTo(ScreenPoint(list, wxPoint(item.x + item.width / 2, item.y + item.height / 2))));
  ASSERT_TRUE(Xdotool("click 3"));
  const auto& clicked = window_->list_right_clicked_items;
  EXPECT_TRUE(RunUntil([&] { return std::find(clicked.begin(), clicked.end(), 1) != clicked.end(); }));
}

TEST_F(MessageHookTest, HookStaysInPlaceAfterTheToolkitYields) {
  ASSERT_TRUE(wxTheApp->Yield(false));
  ClickPage("click 3");
  const Seen seen = SettleWithLeftClick();
  EXPECT_EQ(seen.right, 0);
  EXPECT_EQ(seen.right_up, 0);
  EXPECT_EQ(seen.menu, 0);
}

// Events made by hand, addressed to each kind of widget: only a single right press or release
// below the pane's own widget is recognised.
TEST_F(MessageHookTest, RecognisesOnlyRightPressAndReleaseStrictlyBelowThePane) {
  GtkWidget* pane = window_->Pane().HookWidget();
  GtkWidget* page = GTK_WIDGET(window_->View().GetNativeBackend());
  GtkWidget* list = window_->List().GetHandle();
  ASSERT_TRUE(gtk_widget_is_ancestor(page, pane));

  struct Case {
    const char* what;
    GdkEventType type;
    guint button;
    GtkWidget* target;
    bool inside;
  };
  const Case cases[] = {
      {"right press on the page", GDK_BUTTON_PRESS, 3, page, true},
      {"right release on the page", GDK_BUTTON_RELEASE, 3, page, true},
      {"second press of a right double click", GDK_2BUTTON_PRESS, 3, page, false},
      {"third press of a right triple click", GDK_3BUTTON_PRESS, 3, page, false},
      {"left press on the page", GDK_BUTTON_PRESS, 1, page, false},
      {"middle release on the page", GDK_BUTTON_RELEASE, 2, page, false},
      {"key press on the page", GDK_KEY_PRESS, 0, page, false},
      {"right press on the pane's own widget", GDK_BUTTON_PRESS, 3, pane, false},
      {"right press on the list", GDK_BUTTON_PRESS, 3, list, false},
      {"right press on the window", GDK_BUTTON_PRESS, 3, window_->Frame().GetHandle(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GdkWindow* target_window = gtk_widget_get_window(c.target);
    ASSERT_NE(target_window, nullptr);
    GdkEvent* event = gdk_event_new(c.type);
    event->any.window = GDK_WINDOW(g_object_ref(target_window));
    if (c.type != GDK_KEY_PRESS) event->button.button = c.button;
    // The widget GTK will deliver to must be the one meant, else the case proves nothing.
    GtkWidget* delivered_to = gtk_get_event_widget(event);
    if (c.target == pane) {
      EXPECT_EQ(delivered_to, pane);
    } else {
      EXPECT_TRUE(delivered_to == c.target || gtk_widget_is_ancestor(delivered_to, c.target));
    }
    EXPECT_EQ(IsRightButtonInside(event, pane), c.inside);
    gdk_event_free(event);
  }
  GdkEvent* nowhere = gdk_event_new(GDK_BUTTON_PRESS);
  nowhere->button.button = 3;
  EXPECT_FALSE(IsRightButtonInside(nowhere, pane));
  EXPECT_FALSE(IsRightButtonInside(nowhere, nullptr));
  gdk_event_free(nowhere);
}

}  // namespace
}  // namespace quorvel::testing
