// Double-clicking entries in the real window with real X input: what the pane opens, and the title.
#include <atk/atk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <webkit2/webkit2.h>
#include <wx/gdicmn.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/toplevel.h>
#include <wx/webview.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/UMain.h"
#include "core/builtin/builtin_content.h"
#include "core/common/gbk_text.h"
#include "core/refresh/publisher.h"
#include "core/sitelist/site_entry.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/web_process.h"

namespace quorvel::test {
namespace {

using test_support::LoopbackHttpServer;
using test_support::Page;

const std::string kWindowCaption = "Quorvel私服搜索工具";

std::string TitleNaming(const std::string& name) { return kWindowCaption + "（" + name + "）"; }

std::string PercentEncoded(const std::string& utf8) {
  std::string encoded;
  for (const unsigned char byte : utf8) {
    if (byte < 0x80) {
      encoded += static_cast<char>(byte);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      encoded += escape;
    }
  }
  return encoded;
}

// Two web sites on loopback, and the publisher's list naming them on the first tab: 站点甲 opens
// "site a", 站点乙 "site b".
struct TwoListedSites {
  LoopbackHttpServer sites{LoopbackHttpServer::Routes{
      {"/a.html", Page("text/html", "<title>site a</title><p>a</p>")},
      {"/b.html", Page("text/html", "<title>site b</title><p>b</p>")},
  }};
  LoopbackPublisher publisher{OkWithLength(Utf8ToGbk("站点甲=" + sites.Url("/a.html") + "=0=0\r\n" +
                                                     "站点乙=" + sites.Url("/b.html") + "=0=0\r\n"),
                                           "text/plain")};
};

class WindowActivation : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove_all(ListFileBesideProgram()); }

  void TearDown() override {
    if (window_ != nullptr) CloseAndWaitUntilGone(window_);
    std::filesystem::remove_all(ListFileBesideProgram());
  }

  // Opens the window and waits until it is on screen with its browser pane.
  void OpenWindow() {
    window_ = new TFrmSearchMain();
    window_->SetPosition(wxPoint(0, 0));
    window_->Show();
    ASSERT_TRUE(
        WaitUntil([this] { return window_->IsShownOnScreen() && window_->Browser().View() != nullptr; }));
    Settle();
  }

  // A real double-click, through the X server, on the given row of a list.
  void DoubleClickRow(wxListCtrl* list, long row) {
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(row, rect));
    const wxPoint at = list->ClientToScreen(wxPoint(rect.x + 40, rect.y + rect.height / 2));
    DoubleClickAt(at);
  }

  void DoubleClickAt(const wxPoint& at) { ClickAt(at, 2); }

  void ClickAt(const wxPoint& at, int clicks = 1) {
    // xdotool's --sync waits for the pointer to move, which it never does when it is there already.
    const std::string move = wxGetMousePosition() == at ? "mousemove " : "mousemove --sync ";
    const std::string command = "xdotool " + move + std::to_string(at.x) + " " + std::to_string(at.y) +
                                " click --repeat " + std::to_string(clicks) + " --delay 60 1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // A real single click on a row: it selects the entry and gives the list the keyboard focus.
  void SelectRow(wxListCtrl* list, long row) {
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(row, rect));
    ClickAt(list->ClientToScreen(wxPoint(rect.x + 40, rect.y + rect.height / 2)));
    ASSERT_TRUE(
        WaitUntil([&] { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) == row; }));
  }

  // A real key press through the X server, to the window under the pointer.
  static void PressKey(const std::string& key) {
    ASSERT_EQ(std::system(("xdotool key --delay 60 " + key).c_str()), 0);
  }

  // Every navigation the engine is asked to start in the pane, by its address.
  // Every navigation the pane starts passes the engine's navigation policy once; the record leaves
  // the decision to the handlers after it. The view's starting blank page, its first navigation, is
  // none of the pane's.
  void RecordNavigations() {
    g_signal_connect(window_->Browser().View()->GetNativeBackend(), "decide-policy",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                       const bool starting_page = !webkit_back_forward_list_get_current_item(
                           webkit_web_view_get_back_forward_list(view));
                       if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !starting_page) {
                         WebKitNavigationAction* action =
                             webkit_navigation_policy_decision_get_navigation_action(
                                 WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                         static_cast<std::vector<std::string>*>(data)->push_back(
                             webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
                       }
                       return FALSE;
                     }),
                     &navigations_);
  }

  // Every title the window is given from here on, in order: what a double-click did to the title,
  // read once a later activation has shown that the double-click was handled.
  void RecordTitles() {
    g_signal_connect(window_->GetHandle(), "notify::title",
                     G_CALLBACK(+[](GtkWindow* window, GParamSpec*, gpointer data) {
                       const char* title = gtk_window_get_title(window);
                       static_cast<std::vector<std::string>*>(data)->push_back(title ? title : "");
                     }),
                     &titles_);
  }

  // Gives the list an entry with a record of the test's own; the window owns it from here.
  long AddEntry(wxListCtrl* list, const std::string& name, const std::string& url, int access) {
    SiteEntryPtr record = MakeSiteEntry();
    const std::string gbk_name = Utf8ToGbk(name);
    gbk_name.copy(record->Name, sizeof record->Name - 1);
    url.copy(record->Url, sizeof record->Url - 1);
    record->Access = access;
    const long row = list->InsertItem(list->GetItemCount(), wxString::FromUTF8(name), 0);
    list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(record.release()));
    return row;
  }

  // Counts the double-clicks that reach a list, where the window takes them: on the list and on its
  // inner window. Counted before the window's own handler, which still runs; the count outlives this
  // object, as the handlers stay bound to the list.
  class DoubleClicksOn {
   public:
    explicit DoubleClicksOn(wxListCtrl* list) {
      const auto count = [count = count_](wxMouseEvent& event) {
        ++*count;
        event.Skip();
      };
      list->Bind(wxEVT_LEFT_DCLICK, count);
      for (wxWindow* child : list->GetChildren()) child->Bind(wxEVT_LEFT_DCLICK, count);
    }
    int count() const { return *count_; }

   private:
    std::shared_ptr<int> count_ = std::make_shared<int>(0);
  };

  std::string Title() const { return window_->GetTitle().utf8_string(); }
  std::string PageTitle() const { return window_->Browser().View()->GetCurrentTitle().utf8_string(); }

  TFrmSearchMain* window_ = nullptr;
  std::vector<std::string> navigations_;
  std::vector<std::string> titles_;
};

TEST_F(WindowActivation, EntriesOpenByTheirAccessKindAndNameTheWindow) {
  LoopbackHttpServer sites(
      LoopbackHttpServer::Routes{{"/a.html", Page("text/html", "<title>site a</title><p>a</p>")}});
  const std::string list =
      Utf8ToGbk("站点甲=" + sites.Url("/a.html") + "=0=0\r\n" + "介绍页=unused.example=0=1\r\n" +
                "只改标题=" + sites.Url("/a.html") + "=0=2\r\n");
  LoopbackPublisher publisher({
      {"/sf_html/Website_sffb.txt", OkWithLength(list, "text/plain")},
      {"/sf_html/" + PercentEncoded("介绍页") + ".html",
       OkWithLength("<html><head><title>publisher page</title></head><body>p</body></html>", "text/html")},
  });
  OpenWindow();
  ASSERT_TRUE(window_->Online());
  ASSERT_EQ(window_->FirstList()->GetItemCount(), 3);
  EXPECT_EQ(Title(), kWindowCaption);

  DoubleClickRow(window_->FirstList(), 0);
  EXPECT_TRUE(WaitUntil([this] { return PageTitle() == "site a"; })) << PageTitle();
  EXPECT_EQ(Title(), TitleNaming("站点甲"));

  // Access 1 while the list came from the publisher: the publisher's page about the entry.
  DoubleClickRow(window_->FirstList(), 1);
  EXPECT_TRUE(WaitUntil([this] { return PageTitle() == "publisher page"; })) << PageTitle();
  EXPECT_EQ(Title(), TitleNaming("介绍页"));
  EXPECT_EQ(window_->Browser().View()->GetCurrentURL().utf8_string(),
            PageFolder("127.0.0.1", PublisherPort()) + PercentEncoded("介绍页") + ".html");

  // Any other access kind opens nothing; only the title follows. The first entry opened after it is
  // handled after it too: once its page is there, the pane must have been asked for that page alone
  // and neither server for anything else.
  const std::vector<std::string> paths_before = sites.RequestedPaths();
  const int publisher_requests = publisher.Requests();
  RecordNavigations();
  RecordTitles();
  DoubleClickRow(window_->FirstList(), 2);
  ASSERT_TRUE(WaitUntil([this] { return Title() == TitleNaming("只改标题"); })) << Title();
  DoubleClickRow(window_->FirstList(), 0);
  ASSERT_TRUE(WaitUntil([this] { return PageTitle() == "site a"; })) << PageTitle();
  EXPECT_EQ(navigations_, std::vector<std::string>{sites.Url("/a.html")});
  EXPECT_EQ(titles_, (std::vector<std::string>{TitleNaming("只改标题"), TitleNaming("站点甲")}));
  const std::vector<std::string> paths = sites.RequestedPaths();
  EXPECT_EQ(std::vector<std::string>(paths.begin() + static_cast<long>(paths_before.size()), paths.end()),
            std::vector<std::string>{"/a.html"});
  EXPECT_EQ(publisher.Requests(), publisher_requests);
}

TEST_F(WindowActivation, ThePublishersOwnEntryOfflineShowsTheIntroductionPage) {
  OpenWindow();
  ASSERT_FALSE(window_->Online());
  const long row = AddEntry(window_->SecondList(), "官方站", std::string(PublisherHost()), 0);
  window_->Tabs()->SetSelection(1);
  Settle();

  const std::string page = ReadBuiltInPage();
  const auto open = page.find("<title>") + 7;
  const std::string page_title = page.substr(open, page.find("</title>") - open);
  ASSERT_FALSE(page_title.empty());

  DoubleClickRow(window_->SecondList(), row);
  // The first page also starts the engine's page process, which takes seconds on a busy machine.
  EXPECT_TRUE(WaitUntil([&] { return PageTitle() == page_title; }, std::chrono::milliseconds(15000)))
      << PageTitle();
  EXPECT_EQ(Title(), TitleNaming("官方站"));
}

TEST_F(WindowActivation, AScriptAddressIsRefusedAndTheTitleStays) {
  ErrorBoxRecorder errors;
  OpenWindow();
  const long row = AddEntry(window_->FirstList(), "脚本", "javascript:document.title='run'", 0);
  Settle();

  DoubleClickRow(window_->FirstList(), row);
  ASSERT_TRUE(WaitUntil([&] { return !errors.Texts().empty(); }));
  EXPECT_EQ(errors.Texts()[0],
            "Address not allowed: javascript:document.title='run'");  // ends in a quote: no full stop
  EXPECT_EQ(Title(), kWindowCaption);
}

TEST_F(WindowActivation, AClosePostedWhileTheIntroductionPageOpensClosesTheWindowAfterIt) {
  OpenWindow();
  ASSERT_FALSE(window_->Browser().HasDocument());
  const long row = AddEntry(window_->SecondList(), "官方站", std::string(PublisherHost()), 0);
  window_->Tabs()->SetSelection(1);
  Settle();

  // The close reaches the window while the activation waits for the pane's first (blank) page: it
  // is queued behind the double-click, and nothing is dispatched between the two.
  const std::string tool = QUORVEL_X_WINDOW_TOOL;
  DoubleClickRow(window_->SecondList(), row);
  ASSERT_EQ(std::system((tool + " close $(" + tool + " wait '" + kWindowCaption + "' 10)").c_str()), 0);
  const bool closed = WaitUntil([this] { return !IsTopLevel(window_); });
  EXPECT_TRUE(closed) << "the close was passed over";
  if (closed) window_ = nullptr;
}

TEST_F(WindowActivation, ADoubleClickWithNothingSelectedChangesNothing) {
  LoopbackHttpServer sites(
      LoopbackHttpServer::Routes{{"/a.html", Page("text/html", "<title>site a</title><p>a</p>")}});
  OpenWindow();
  wxListCtrl* list = window_->SecondList();
  const long row = AddEntry(list, "站点甲", sites.Url("/a.html"), 0);
  window_->Tabs()->SetSelection(1);
  Settle();
  ASSERT_EQ(list->GetSelectedItemCount(), 0);
  ASSERT_FALSE(window_->Browser().HasDocument());
  RecordNavigations();
  RecordTitles();
  const DoubleClicksOn double_clicks(list);
  // Below the last entry of the list: an empty part of it. The double-click must reach the list; the
  // entry's double-click after it is handled after it, so once that entry's page is there, the pane
  // must have been asked for nothing else and the title changed for the entry alone.
  DoubleClickAt(list->ClientToScreen(wxPoint(40, list->GetClientSize().y - 20)));
  ASSERT_TRUE(WaitUntil([&] { return double_clicks.count() > 0; }))
      << "the double-click never reached the list";
  DoubleClickRow(list, row);
  ASSERT_TRUE(WaitUntil([this] { return PageTitle() == "site a"; }, std::chrono::milliseconds(15000)))
      << PageTitle();
  EXPECT_EQ(navigations_, std::vector<std::string>{sites.Url("/a.html")});
  EXPECT_EQ(titles_, std::vector<std::string>{TitleNaming("站点甲")});
}

TEST_F(WindowActivation, EnterOpensTheSelectedEntryOnceAsADoubleClickDoes) {
  const TwoListedSites listed;
  OpenWindow();
  wxListCtrl* list = window_->FirstList();
  ASSERT_EQ(list->GetItemCount(), 2);
  RecordNavigations();

  // Enter with nothing selected, in a list that has the keyboard focus: nothing opens. The keys
  // below arrive after it, so once they have opened their pages this one has been handled too.
  ClickAt(list->ClientToScreen(wxPoint(40, list->GetClientSize().y - 20)));
  ASSERT_TRUE(WaitUntil([&] { return list->HasFocus(); }));
  ASSERT_EQ(list->GetSelectedItemCount(), 0);
  PressKey("Return");

  // A single click only selects: the Enter after it is the first thing to open a page.
  SelectRow(list, 0);
  PressKey("Return");
  EXPECT_TRUE(WaitUntil([this] { return PageTitle() == "site a"; })) << PageTitle();
  EXPECT_EQ(Title(), TitleNaming("站点甲"));
  EXPECT_EQ(navigations_, std::vector<std::string>{listed.sites.Url("/a.html")});

  SelectRow(list, 1);
  PressKey("KP_Enter");
  EXPECT_TRUE(WaitUntil([this] { return PageTitle() == "site b"; })) << PageTitle();
  EXPECT_EQ(Title(), TitleNaming("站点乙"));

  // A double-click opens the entry once: the list's own report of it as an item activation, which
  // it also makes for Enter, opens nothing more. The Enter after it opens the entry again, and the
  // other entry opened last is the proof that everything before it has been handled.
  DoubleClickRow(list, 0);
  EXPECT_TRUE(WaitUntil([this] { return PageTitle() == "site a"; })) << PageTitle();
  PressKey("Return");
  SelectRow(list, 1);
  PressKey("Return");
  EXPECT_TRUE(WaitUntil([this] { return PageTitle() == "site b"; })) << PageTitle();
  EXPECT_EQ(navigations_, (std::vector<std::string>{listed.sites.Url("/a.html"), listed.sites.Url("/b.html"),
                                                    listed.sites.Url("/a.html"), listed.sites.Url("/a.html"),
                                                    listed.sites.Url("/b.html")}));
}

// An entry's default action, as a screen reader calls it on the list's accessible object (read here in
// the program itself): it opens the entry as a double-click on it does, through the same event, with the
// same title and the same refusal.
TEST_F(WindowActivation, AnEntrysDefaultActionOpensItAsADoubleClickDoes) {
  ErrorBoxRecorder errors;
  const TwoListedSites listed;
  OpenWindow();
  wxListCtrl* list = window_->FirstList();
  ASSERT_EQ(list->GetItemCount(), 2);
  const long script = AddEntry(list, "脚本", "javascript:document.title='run'", 0);
  Settle();
  AtkObject* entries = nullptr;
  for (wxWindow* child : list->GetChildren()) {
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(child->GetHandle()));
    if (atk_object_get_role(accessible) == ATK_ROLE_LIST) entries = accessible;
  }
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(atk_object_get_n_accessible_children(entries), 3);  // the entry added after the fill too
  const auto activate = [entries](long row) {
    AtkObject* entry = atk_object_ref_accessible_child(entries, static_cast<int>(row));
    const bool accepted = atk_action_do_action(ATK_ACTION(entry), 0);
    g_object_unref(entry);
    return accepted;
  };
  RecordNavigations();
  RecordTitles();

  // A real double-click on the first entry, for the events it raises.
  const DoubleClicksOn clicks(list);
  DoubleClickRow(list, 0);
  ASSERT_TRUE(WaitUntil([this] { return PageTitle() == "site a"; })) << PageTitle();
  const int double_click_events = clicks.count();

  ASSERT_TRUE(activate(1));
  EXPECT_TRUE(WaitUntil([this] { return PageTitle() == "site b"; })) << PageTitle();
  EXPECT_EQ(clicks.count(), 2 * double_click_events);
  EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);

  ASSERT_TRUE(activate(script));
  ASSERT_TRUE(WaitUntil([&] { return !errors.Texts().empty(); }));
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"Address not allowed: javascript:document.title='run'"});
  EXPECT_EQ(Title(), TitleNaming("站点乙"));
  EXPECT_EQ(navigations_, (std::vector<std::string>{listed.sites.Url("/a.html"), listed.sites.Url("/b.html")}));
  EXPECT_EQ(titles_, (std::vector<std::string>{TitleNaming("站点甲"), TitleNaming("站点乙")}));
}

TEST_F(WindowActivation, EntriesWithOtherSchemesThanHttpAreRefusedAndTheTitleStays) {
  ErrorBoxRecorder errors;
  LoopbackHttpServer sites(LoopbackHttpServer::Routes{
      {"/a.html", Page("text/html", "<title>site a</title>")},
      {"/b.html", Page("text/html", "<title>site b</title>")},
  });
  const std::string ftp = "ftp://127.0.0.1:" + std::to_string(sites.port()) + "/a.html";
  const std::string list =
      Utf8ToGbk("网页=" + sites.Url("/a.html") + "=0=0\r\n" + "本地文件=file:///etc/passwd=0=0\r\n" +
                "数据=\"data:text/html,<title>data</title>\"=0=0\r\n" + "文件服务=" + ftp + "=0=0\r\n" +
                "大写=FILE:///etc/hostname=0=0\r\n" + "网页乙=" + sites.Url("/b.html") + "=0=0\r\n");
  LoopbackPublisher publisher(OkWithLength(list, "text/plain"));
  OpenWindow();
  ASSERT_EQ(window_->FirstList()->GetItemCount(), 6);
  DoubleClickRow(window_->FirstList(), 0);
  ASSERT_TRUE(WaitUntil([this] { return PageTitle() == "site a"; })) << PageTitle();
  const std::string title = Title();
  RecordNavigations();

  const std::vector<std::string> refused = {"file:///etc/passwd", "data:text/html,<title>data</title>", ftp,
                                            "FILE:///etc/hostname"};
  for (std::size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(refused[i]);
    DoubleClickRow(window_->FirstList(), static_cast<long>(i + 1));
    ASSERT_TRUE(WaitUntil([&] { return errors.Texts().size() == i + 1; }));
    EXPECT_EQ(errors.Texts()[i], "Address not allowed: " + refused[i] + ".");
    EXPECT_EQ(Title(), title);
  }
  // The last entry's page, opened after the refusals, is the first navigation the pane was asked for.
  DoubleClickRow(window_->FirstList(), 5);
  ASSERT_TRUE(WaitUntil([this] { return PageTitle() == "site b"; })) << PageTitle();
  EXPECT_EQ(navigations_, std::vector<std::string>{sites.Url("/b.html")});
  EXPECT_EQ(errors.Texts().size(), refused.size());
}

TEST_F(WindowActivation, AfterThePageProcessDiesTheNextActivationOpensItsPage) {
  const TwoListedSites listed;
  OpenWindow();
  ASSERT_EQ(window_->FirstList()->GetItemCount(), 2);
  DoubleClickRow(window_->FirstList(), 0);
  ASSERT_TRUE(WaitUntil([this] { return PageTitle() == "site a"; })) << PageTitle();

  // Killed as the system kills a process out of memory.
  const std::vector<pid_t> killed = test_support::EnginePageProcesses();
  ASSERT_FALSE(killed.empty());
  for (const pid_t pid : killed) ::kill(pid, SIGKILL);
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<pid_t> left = test_support::EnginePageProcesses();
    return std::none_of(killed.begin(), killed.end(),
                        [&](pid_t pid) { return std::count(left.begin(), left.end(), pid) > 0; });
  }));

  DoubleClickRow(window_->FirstList(), 1);
  EXPECT_TRUE(WaitUntil([this] { return PageTitle() == "site b"; }, std::chrono::milliseconds(15000)))
      << PageTitle();
  EXPECT_EQ(Title(), TitleNaming("站点乙"));
  const std::vector<pid_t> now = test_support::EnginePageProcesses();
  EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](pid_t pid) {
    return std::count(killed.begin(), killed.end(), pid) == 0;
  })) << "no new page process";
}

}  // namespace
}  // namespace quorvel::test
