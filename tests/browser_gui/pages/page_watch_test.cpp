// Hostile pages in a real pane, served on loopback: a script that never returns, a page busy for a
// while, dialogs without end. The next entry always opens, and the user can stop a busy page.
#include <gtest/gtest.h>
#include <signal.h>
#include <webkit2/webkit2.h>
#include <wx/button.h>
#include <wx/checkbox.h>

#include <chrono>

#include "browser/windows/new_window.h"
#include "page_helpers.h"
#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/web_process.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;
using Clock = std::chrono::steady_clock;

// Whole seconds, rounded down: 1.9 s gives 1. It serves the printed reports, not the checks.
int SecondsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
}

// A page that, once loaded, runs `script` from a timer.
test_support::ServerScript LaterScript(const std::string& title, const std::string& script) {
  // The title stands in the markup and the script starts 50 ms after load, so a test can wait for
  // the title first. A script that never returns, run during parsing, would hold the page's thread
  // before loading was done.
  return test_support::Page("text/html", "<!DOCTYPE html><title>" + title +
                                             "</title><body><script>addEventListener('load', () => "
                                             "setTimeout(() => {" +
                                             script + "}, 50));</script>");
}

// A page of one button filling it, which runs `script` when clicked.
test_support::ServerScript ButtonPage(const std::string& title, const std::string& script) {
  // The script lands inside a double-quoted attribute: it may hold single quotes but no double
  // ones, which would end the attribute early.
  return test_support::Page("text/html", "<!DOCTYPE html><title>" + title +
                                             "</title><body style='margin:0'><button id='go' "
                                             "style='width:100%;height:90vh' onclick=\"" +
                                             script + "\">go</button>");
}

// The tests tell pages apart by title, so each page that misbehaves has a title of its own that
// shows before the trouble starts.
class PageWatchTest : public ::testing::Test {
 protected:
  // The fixture is made anew for each test, so a path on the server's record was asked for by that
  // same test. The request in /confirm-loop.html is synchronous: a question answered OK sends its
  // request before the loop can ask the next one.
  LoopbackHttpServer server_{LoopbackHttpServer::Routes{
      {"/loop.html", LaterScript("Looping", "while (true) {}")},
      {"/next.html", test_support::TitledPage("Next page")},
      {"/busy.html", ButtonPage("Busy",
                                "const end = Date.now() + 9000; while (Date.now() < end) {} "
                                "document.title = 'Answering again';")},
      {"/forever.html", ButtonPage("Forever", "while (true) {}")},
      // From the fifth alert on, by when the user has silenced the page, it asks a question too.
      {"/alerts.html", LaterScript("Alerts",
                                   "(async () => { for (let i = 1; ; i++) { alert('Alert ' + i); "
                                   "document.title = 'After ' + i + "
                                   "(i > 4 ? (confirm('Sure?') ? ' confirmed' : ' cancelled') : ''); "
                                   "await new Promise(r => setTimeout(r, 20)); } })();")},
      {"/alert-loop.html", LaterScript("Alert loop", "for (let i = 1; ; i++) alert('Again ' + i);")},
      // Asks for /confirmed whenever a question is answered OK.
      {"/confirm-loop.html", LaterScript("Confirm loop",
                                         "for (let i = 1; ; i++) if (confirm('Again ' + i)) { "
                                         "const request = new XMLHttpRequest(); "
                                         "request.open('GET', '/confirmed', false); request.send(); }")},
      {"/opener.html", ButtonPage("Opener", "window.open('/alert-loop.html', '', 'width=400,height=300')")},
      {"/open-forever.html",
       ButtonPage("Opener", "window.open('/forever.html', '', 'width=400,height=300')")},
  }};

  // Matches the whole path as the server recorded it, and tells only that the page was asked for,
  // not that it was shown.
  bool Requested(const std::string& path) {
    for (const auto& target : server_.RequestedPaths())
      if (target == path) return true;
    return false;
  }
};

// The page's thread is inside the loop when the next address is asked for, so the old page cannot
// help in its own leaving. The test wants three things of the navigation: the new page shows, the
// old process ends, and no offer to stop remains.
TEST_F(PageWatchTest, AScriptThatNeverReturnsIsEndedForTheNextEntry) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/loop.html"));
  ASSERT_TRUE(window.WaitForTitle("Looping"));
  pid_t looping = 0;
  // The process is known by the CPU time it burns, so its pid has to be taken while the loop runs.
  // After the navigation there would be nothing left to tell it by.
  ASSERT_TRUE(RunUntil([&] { return (looping = BusyPageProcess()) != 0; })) << "the page never looped";

  const auto asked = Clock::now();
  window.Pane().NavigateTo(server_.Url("/next.html"));
  // Checked apart from the title, so that a failure tells a request that was never sent from a
  // page that arrived but did not show.
  EXPECT_TRUE(RunUntil([&] { return Requested("/next.html"); }, 10000)) << "the new page was never asked for";
  EXPECT_TRUE(window.WaitForTitle("Next page", 10000)) << window.Title();
  std::printf("the next entry showed %d s after it was asked for\n", SecondsSince(asked));
  EXPECT_TRUE(RunUntil([&] { return ProcessEnded(looping); }, 5000)) << "the looping process still runs";
  EXPECT_EQ(ShownStopBar(window.View()), nullptr);
}

// The click starts 9 s of looping and the offer is awaited for at most 8 s, so it has to appear
// while the page is still busy. The title changes in the script's last statement, which shows that
// the loop ended by itself and was not stopped.
TEST_F(PageWatchTest, ABusyPageIsOfferedToStopAndTheOfferGoesWhenItAnswersAgain) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/busy.html"));
  ASSERT_TRUE(window.WaitForTitle("Busy"));
  ASSERT_TRUE(ClickElement(PaneView(window), "go"));
  ASSERT_TRUE(RunUntil([&] { return ShownStopBar(window.View()) != nullptr; }, 8000))
      << "no offer to stop the busy page";
  ASSERT_TRUE(window.WaitForTitle("Answering again", 15000)) << window.Title();
  EXPECT_TRUE(RunUntil([&] { return ShownStopBar(window.View()) == nullptr; }, 5000))
      << "the offer stayed once the page answered";
  // Focus is asked of the GTK widget itself, as the page view is a native widget inside the wx
  // window.
  EXPECT_TRUE(RunUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(PaneView(window))); }, 3000))
      << "the page did not get the keyboard back from the offer";
}

TEST_F(PageWatchTest, StopFromTheKeyboardEndsTheBusyPageAndSaysSo) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/forever.html"));
  ASSERT_TRUE(window.WaitForTitle("Forever"));
  ASSERT_TRUE(ClickElement(PaneView(window), "go"));
  wxWindow* bar = nullptr;
  // The assignment inside the condition keeps the bar that was found, since the button is looked
  // up within it below.
  ASSERT_TRUE(RunUntil([&] { return (bar = ShownStopBar(window.View())) != nullptr; }, 8000));
  pid_t looping = 0;
  // Taken before the stop, for the check below that this very process ended. Once stopped it burns
  // no CPU and could not be found this way.
  ASSERT_TRUE(RunUntil([&] { return (looping = BusyPageProcess()) != 0; }));
  auto* stop = wxWindow::FindWindowByName("stop-page", bar);
  ASSERT_NE(stop, nullptr);
  // The key goes to whatever holds the keyboard, so pressing it before the button has the focus
  // would send Return elsewhere.
  ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == stop; }, 3000))
      << "Stop page has not the keyboard";
  ASSERT_TRUE(Xdotool("key Return"));
  EXPECT_TRUE(window.WaitForTitle("This page was stopped")) << window.Title();
  // The page shown in place of the stopped one still names the address the user had opened.
  EXPECT_EQ(ElementText(PaneView(window), "address"), server_.Url("/forever.html"));
  EXPECT_TRUE(RunUntil([&] { return ProcessEnded(looping); }, 5000));
  EXPECT_EQ(ShownStopBar(window.View()), nullptr);
}

TEST_F(PageWatchTest, APageProcessThatDiesLeavesAPageSayingSoNotABlankPane) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/next.html"));
  ASSERT_TRUE(window.WaitForTitle("Next page"));
  // As a crash ends it.
  int killed = 0;
  // The comparison binds tighter than the addition, so this counts the signals that were
  // delivered: two processes killed and one already gone give 2. The check below keeps the test
  // from passing with nothing killed.
  for (const pid_t pid : test_support::EnginePageProcesses()) killed += ::kill(pid, SIGKILL) == 0;
  ASSERT_GT(killed, 0);
  EXPECT_TRUE(window.WaitForTitle("This page crashed")) << window.Title();
  EXPECT_EQ(ElementText(PaneView(window), "address"), server_.Url("/next.html"));
}

// The new entry is asked for once the processes are gone, when the program may or may not have
// heard of it yet. In either order the entry has to win over the page that reports the crash.
TEST_F(PageWatchTest, AnEntryOpenedAsThePageProcessDiesGoesAheadOfThePageSayingSo) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/next.html"));
  ASSERT_TRUE(window.WaitForTitle("Next page"));
  const std::vector<pid_t> killed = test_support::EnginePageProcesses();
  ASSERT_FALSE(killed.empty());
  for (const pid_t pid : killed) ::kill(pid, SIGKILL);
  // A killed process may linger as a zombie until its parent collects it. ProcessEnded counts that
  // as ended, so the wait does not hang on the collecting.
  ASSERT_TRUE(RunUntil([&] {
    for (const pid_t pid : killed)
      if (!ProcessEnded(pid)) return false;
    return true;
  }));
  window.Pane().NavigateTo(server_.Url("/loop.html"));
  EXPECT_TRUE(window.WaitForTitle("Looping")) << window.Title();
}

// Alerts 1 to 3 come without the checkbox and the fourth brings it. The test ticks it and answers,
// after which the page's loop runs on without dialogs: from round 5 each title carries the result
// of a confirm, so round 40 reads "After 40 cancelled".
TEST_F(PageWatchTest, AfterThreeDialogsThePageCanBeSilencedAndTheNextEntryStillOpens) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/alerts.html"));
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    wxWindow* dialog = nullptr;
    // Matching the number as well as the dialog keeps the previous alert, should it still be on
    // screen, from being taken for this one.
    ASSERT_TRUE(RunUntil([&] {
      dialog = ShownScriptDialog();
      return dialog && DialogMessage(dialog) == "Alert " + std::to_string(i);
    })) << "no dialog for alert "
        << i;
    auto* silence = dynamic_cast<wxCheckBox*>(
        wxWindow::FindWindowByLabel("Don't let this page show more dialogs", dialog));
    ASSERT_EQ(silence != nullptr, i == 4) << "the choice to silence comes with the fourth dialog";
    if (silence) {
      // Aims 8 pixels in from the left edge at half the height, where the box itself is drawn, not
      // at the middle of the label.
      ASSERT_TRUE(MoveMouseTo(silence->GetScreenRect().GetLeftTop() + wxPoint(8, silence->GetSize().y / 2)));
      ASSERT_TRUE(Xdotool("click 1"));
      ASSERT_TRUE(RunUntil([&] { return silence->IsChecked(); })) << "the click did not tick the box";
    }
    // The click on the checkbox or the opening of the dialog may still be moving the focus. Any
    // control of this dialog will do, as Return then answers it.
    ASSERT_TRUE(RunUntil(
        [&] { return wxWindow::FindFocus() && wxGetTopLevelParent(wxWindow::FindFocus()) == dialog; }, 3000));
    ASSERT_TRUE(Xdotool("key Return"));
    // The page sets this title only after alert() has returned, so it proves that the answer
    // reached the script.
    ASSERT_TRUE(window.WaitForTitle("After " + std::to_string(i)));
  }
  // The loop went on without another dialog, and its questions were answered Cancel: no consent was
  // given in the user's name.
  EXPECT_TRUE(window.WaitForTitle("After 40 cancelled")) << window.Title();
  // Looked at before the next navigation, which could take a dialog away and hide that one had
  // been shown.
  EXPECT_EQ(ShownScriptDialog(), nullptr);
  window.Pane().NavigateTo(server_.Url("/next.html"));
  EXPECT_TRUE(window.WaitForTitle("Next page")) << window.Title();
}

// The page sits inside confirm() when the new entry is asked for, and asks again as soon as it
// gets an answer. Closing the one dialog is therefore not enough: the questions that follow must
// not hold up the navigation either.
TEST_F(PageWatchTest, ANewEntryOpensWhileThePageIsStillShowingDialogs) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/confirm-loop.html"));
  ASSERT_TRUE(
      RunUntil([&] { return ShownScriptDialog() && DialogMessage(ShownScriptDialog()) == "Again 1"; }));
  const auto asked = Clock::now();
  window.Pane().NavigateTo(server_.Url("/next.html"));
  EXPECT_TRUE(window.WaitForTitle("Next page", 10000)) << window.Title();
  std::printf("the next entry showed %d s after it was asked for\n", SecondsSince(asked));
  EXPECT_EQ(ShownScriptDialog(), nullptr) << "the old page's dialog stayed";
  // The questions it asked while being left were answered Cancel.
  EXPECT_FALSE(Requested("/confirmed")) << "a question of the page left was answered OK";
}

// The button opens a second window whose page raises alerts in an endless loop. The test closes
// that window while an alert is up, then checks that the pane, whose page opened it, can still go
// on.
TEST_F(PageWatchTest, ClosingAWindowWhosePageShowsDialogsGoesAtOnceAndTakesTheDialogs) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/opener.html"));
  ASSERT_TRUE(window.WaitForTitle("Opener"));
  ASSERT_TRUE(ClickElement(PaneView(window), "go"));
  wxWindow* dialog = nullptr;
  // The message is compared too, so the dialog is known to come from the opened page.
  ASSERT_TRUE(RunUntil([&] { return (dialog = ShownScriptDialog()) && DialogMessage(dialog) == "Again 1"; }))
      << "the opened window's page showed no dialog";
  auto* opened = dynamic_cast<BrowserWindow*>(dialog->GetParent());
  ASSERT_NE(opened, nullptr) << "the dialog belongs to the page's own window";
  // The weak reference turns null when the window is destroyed, so it can be asked about
  // afterwards. The plain pointer would dangle by then.
  wxWeakRef<wxWindow> gone(opened);
  opened->Close();
  // The window and its dialog must both go within 2 s, without anyone answering the alert.
  EXPECT_TRUE(RunUntil([&] { return !gone && !ShownScriptDialog(); }, 2000))
      << "the window or its dialog stayed";
  // The window's page shares its process with the pane's, and its loop, denied its dialogs, now holds
  // that process: the next entry still opens.
  window.Pane().NavigateTo(server_.Url("/next.html"));
  EXPECT_TRUE(window.WaitForTitle("Next page", 10000)) << window.Title();
}

// The opened window's page and the pane's share a process: stopping the one that does not answer ends
// both, and each says what happened to it.
TEST_F(PageWatchTest, StoppingAPageTellsTheWindowsSharingItsProcessWhatHappenedToThem) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/open-forever.html"));
  ASSERT_TRUE(window.WaitForTitle("Opener"));
  ASSERT_TRUE(ClickElement(PaneView(window), "go"));
  BrowserWindow* opened = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    // The title sorts out the right window: the pane's own page is called "Opener", so only the
    // opened one can match. It also shows that the page has arrived, and the click below needs its
    // button.
    for (wxWindow* top : wxTopLevelWindows) {
      auto* browser = dynamic_cast<BrowserWindow*>(top);
      if (browser && browser->IsShown() && TitleOf(browser->View()) == "Forever") opened = browser;
    }
    return opened != nullptr;
  })) << "the page opened no window";
  // The main loop runs during the waits below and could destroy the window. Testing this first
  // keeps the condition from following a dead pointer.
  wxWeakRef<wxWindow> alive(opened);
  ASSERT_TRUE(ClickElement(opened->View(), "go"));
  wxWindow* bar = nullptr;
  ASSERT_TRUE(RunUntil([&] { return alive && (bar = ShownStopBar(*opened)) != nullptr; }, 8000))
      << "no offer to stop the opened window's page";
  auto* stop = wxWindow::FindWindowByName("stop-page", bar);
  ASSERT_NE(stop, nullptr);
  ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == stop; }, 3000))
      << "Stop page has not the keyboard";
  ASSERT_TRUE(Xdotool("key Return"));

  // The texts name the page by host and port, and the server's port is known only at run time.
  const std::string host = "127.0.0.1:" + std::to_string(server_.port());
  // The opened window is stopped directly, so its text blames its own page. The pane was idle and
  // is told that another page was the cause.
  ASSERT_TRUE(WaitForTitleOf(opened->View(), "This page was stopped")) << TitleOf(opened->View());
  EXPECT_EQ(ElementText(opened->View(), "explanation"),
            "The page from " + host + " was not responding and was stopped.");
  ASSERT_TRUE(window.WaitForTitle("This page was stopped")) << window.Title();
  EXPECT_EQ(
      ElementText(PaneView(window), "explanation"),
      "The page from " + host + " was stopped because another page in the same process stopped responding.");
  // The address is the opener's own, not that of the page which hung.
  EXPECT_EQ(ElementText(PaneView(window), "address"), server_.Url("/open-forever.html"));
  ASSERT_TRUE(alive);
  // The window is separate from the PaneWindow, so the test closes it here itself.
  opened->Close();
}

}  // namespace
}  // namespace quorvel::testing
