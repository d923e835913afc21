// Closing with pages: a page that asks before being left has the user asked once, a stuck page does
// not hold the close.
#include "browser/pages/leave_question.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <webkit2/webkit2.h>
#include <wx/toplevel.h>

#include <chrono>
#include <optional>

#include "page_helpers.h"
#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/browser_gui/errors/failure_page_driver.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

// Answers the program's question with `keys` when it shows, from a timer of the main loop, which
// keeps running inside the modal question; counts the questions seen.
class QuestionAnswerer {
 public:
  // `keys` as xdotool's key takes them; empty, the answer is a second close asked for instead.
  explicit QuestionAnswerer(std::string keys, wxWindow* closing = nullptr)
      : keys_(std::move(keys)), closing_(closing) {
    timer_ = g_timeout_add(
        50,
        [](gpointer self) -> gboolean {
          static_cast<QuestionAnswerer*>(self)->Poll();
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  ~QuestionAnswerer() { g_source_remove(timer_); }
  int seen = 0;
  std::optional<bool> second_close_allowed;

 private:
  void Poll() {
    for (wxWindow* window : wxTopLevelWindows) {
      if (window->GetName() != "quorvel-leave-question" || !window->IsShown() || window == answered_)
        continue;
      auto* focus = wxWindow::FindFocus();
      if (!focus || wxGetTopLevelParent(focus) != window) return;
      answered_ = window;
      ++seen;
      if (closing_)
        second_close_allowed = PagesAllowClose(closing_, true);
      else
        Xdotool("key " + keys_);
    }
  }
  std::string keys_;
  wxWindow* closing_;
  wxWindow* answered_ = nullptr;
  guint timer_ = 0;
};

class LeaveQuestionTest : public ::testing::Test {
 protected:
  LoopbackHttpServer server_{LoopbackHttpServer::Routes{
      {"/asks.html", test_support::Page("text/html",
                                        "<!DOCTYPE html><title>Asks</title><body><script>"
                                        "addEventListener('beforeunload', e => { e.preventDefault(); "
                                        "e.returnValue = ''; });</script>")},
      // Its handler makes the engine ask the page before closing it; the page never answers.
      {"/stuck.html",
       test_support::Page("text/html",
                          "<!DOCTYPE html><title>Stuck</title><body><script>"
                          "addEventListener('beforeunload', e => { e.preventDefault(); });"
                          "addEventListener('load', () => setTimeout(() => { while (true) {} }, 50));"
                          "</script>")},
  }};
};

TEST_F(LeaveQuestionTest, APageAskingBeforeBeingLeftHasTheUserAskedOnceStayKeepsItLeaveLetsGo) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/asks.html"));
  ASSERT_TRUE(window.WaitForTitle("Asks"));
  // The engine asks only for a page the user has used.
  FocusPage(window);
  {
    QuestionAnswerer stay("Escape");
    EXPECT_FALSE(PagesAllowClose(&window.Frame(), true)) << "Stay did not keep the program";
    EXPECT_EQ(stay.seen, 1);
  }
  EXPECT_EQ(Evaluate(PaneView(window), "document.title"), "Asks") << "the page did not stay";
  EXPECT_TRUE(PagesAllowClose(&window.Frame(), false)) << "a close that cannot be refused asks nobody";
  {
    QuestionAnswerer leave("Return");
    EXPECT_TRUE(PagesAllowClose(&window.Frame(), true)) << "Leave did not let the program close";
    EXPECT_EQ(leave.seen, 1);
  }
}

TEST_F(LeaveQuestionTest, ACloseAskedForAgainWhileTheQuestionShowsLeaves) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/asks.html"));
  ASSERT_TRUE(window.WaitForTitle("Asks"));
  FocusPage(window);
  {
    // A close asked for again while the question shows is the user's answer: the first close goes on.
    QuestionAnswerer again("", &window.Frame());
    EXPECT_TRUE(PagesAllowClose(&window.Frame(), true));
    EXPECT_EQ(again.seen, 1);
    EXPECT_EQ(again.second_close_allowed, std::optional<bool>(false)) << "the second close went on its own";
  }
}

TEST_F(LeaveQuestionTest, AStuckPageDoesNotHoldTheClose) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/stuck.html"));
  ASSERT_TRUE(window.WaitForTitle("Stuck"));
  pid_t looping = 0;
  ASSERT_TRUE(RunUntil([&] { return (looping = BusyPageProcess()) != 0; })) << "the page never looped";
  QuestionAnswerer none("Escape");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(PagesAllowClose(&window.Frame(), true));
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::printf("the close waited %lld ms for the stuck page\n", static_cast<long long>(waited));
  EXPECT_LT(waited, kLeaveAnswerWaitMs + 1500);
  EXPECT_EQ(none.seen, 0);
  // The program would end now, and its page processes with it; the tests go on, so the loop is ended
  // here rather than left to burn a core under the next test.
  ::kill(looping, SIGKILL);
}

}  // namespace
}  // namespace quorvel::testing
