// The rules for a page that does not answer, its dialogs and the program's close, as tables.
#include <gtest/gtest.h>

#include "browser/pages/dialog_rule.h"
#include "browser/pages/leave_rule.h"
#include "browser/pages/page_rescue.h"

namespace quorvel {
namespace {

// The values of a situation stand in this order, as the rows show: a load was asked for, there was
// a page before, the load has started, milliseconds waited, the process answers, a dialog is open,
// the load is held behind the program's page. An open dialog is dismissed before any waiting time
// counts, but only if a load was asked for. With no page before, the process is not ended even
// after 60000 ms without an answer.
TEST(PageRescueTest, ANewLoadGoesAheadOfAStuckPageButNotOfAStartingProcess) {
  // Each limit is inclusive and is tested from both sides: one millisecond less gives Nothing, the
  // limit itself gives the action. Taking the values from the rule's own constants keeps the rows
  // right when a limit is changed.
  constexpr unsigned kUnanswered = kEndUnansweringAfterMs, kUnstarted = kEndUnstartedAfterMs,
                     kHeld = kHoldBehindProgramPageMs;
  const struct {
    const char* what;
    // Rows that end after six values leave the last one, for a held load, at its default.
    PageSituation situation;
    PageRescue expected;
  } cases[] = {
      {"no load asked for: a stuck page is the stop offer's",
       {false, true, false, 60000, false, true},
       PageRescue::Nothing},
      {"an old dialog open goes at once", {true, true, false, 0, true, true}, PageRescue::DismissDialogs},
      {"a dialog goes first, also of a stuck page",
       {true, true, false, 9000, false, true},
       PageRescue::DismissDialogs},
      {"not answering, just asked", {true, true, false, kUnanswered - 1, false, false}, PageRescue::Nothing},
      {"not answering, waited", {true, true, false, kUnanswered, false, false}, PageRescue::EndProcess},
      {"answering but never starting the load",
       {true, true, false, kUnstarted, true, false},
       PageRescue::EndProcess},
      {"answering, not started yet", {true, true, false, kUnstarted - 1, true, false}, PageRescue::Nothing},
      {"started and answering: a slow site is waited for",
       {true, true, true, 60000, true, false},
       PageRescue::Nothing},
      {"started but the process stopped answering",
       {true, true, true, kUnanswered, false, false},
       PageRescue::EndProcess},
      {"no page before: the process is starting for this load",
       {true, false, false, 60000, false, false},
       PageRescue::Nothing},
      // Held behind the program's page that was on its way before it (the page process had ended).
      {"held, the program's page not committed yet",
       {true, false, false, kHeld - 1, true, false, true},
       PageRescue::Nothing},
      {"held, and the program's page never committed",
       {true, false, false, kHeld, true, false, true},
       PageRescue::LoadNow},
      {"held, with a page before that does not answer: the held load goes first",
       {true, true, false, kHeld, false, false, true},
       PageRescue::LoadNow},
  };
  for (const auto& c : cases) EXPECT_EQ(DecideRescue(c.situation), c.expected) << c.what;
}

// The first row is the one case where the offer is made, and each other row changes exactly one of
// its four values. So every condition is shown to be needed by itself. A pending load withdraws
// the offer because DecideRescue then deals with the stuck page.
TEST(PageRescueTest, StopIsOfferedForAPageThatDoesNotAnswerWhileTheUserLooksAtIt) {
  const struct {
    bool responsive, has_page, load_pending, user_waits, offer;
  } cases[] = {
      {false, true, false, false, true},   {true, true, false, false, false},
      {false, false, false, false, false},  // nothing shown: nothing to stop
      {false, true, true, false, false},    // a new load deals with it
      {false, true, false, true, false},    // the user chose to wait
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OfferToStop(c.responsive, c.has_page, c.load_pending, c.user_waits), c.offer)
        << c.responsive << c.has_page << c.load_pending << c.user_waits;
  }
}

// The limit counts dialogs already shown: with one fewer than kDialogsBeforeSilenceChoice the next
// is still plain, and from exactly that number on it carries the choice. Being silenced or leaving
// outweighs the count, so a page being left is answered silently even with 0 shown.
TEST(DialogRuleTest, TheSilenceChoiceComesAfterTheFirstFewDialogsAndSilencedPagesAreAnsweredAtOnce) {
  const struct {
    DialogHistory history;
    DialogChoice expected;
  } cases[] = {
      {{0, false, false}, DialogChoice::Show},
      {{kDialogsBeforeSilenceChoice - 1, false, false}, DialogChoice::Show},
      {{kDialogsBeforeSilenceChoice, false, false}, DialogChoice::ShowWithSilenceChoice},
      {{kDialogsBeforeSilenceChoice + 50, false, false}, DialogChoice::ShowWithSilenceChoice},
      {{kDialogsBeforeSilenceChoice + 1, true, false}, DialogChoice::AnswerSilently},
      {{0, false, true}, DialogChoice::AnswerSilently},  // the user asked for another page
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideScriptDialog(c.history), c.expected)
        << c.history.shown << " " << c.history.silenced << " " << c.history.leaving;
  }
  // The two answers differ on purpose: with nobody asked, an ordinary confirm must not agree to
  // anything, while a page's attempt to hold the user must not succeed.
  EXPECT_FALSE(AnswerWithoutUser(false).confirmed) << "a confirm denied is cancelled";
  EXPECT_TRUE(AnswerWithoutUser(true).confirmed) << "a silenced page cannot keep the user";
}

// One Asks among the answers is enough for AskUser, wherever it stands, and several still lead to
// a single question. NoAnswer counts like Leaves, and no answers at all means Close. When the
// close cannot be refused, the question is skipped even though a page asks.
TEST(LeaveRuleTest, TheUserIsAskedOnlyWhenAPageAsksAndTheCloseCanBeRefused) {
  using A = PageLeaveAnswer;
  const struct {
    std::vector<A> answers;
    bool may_refuse;
    LeaveStep expected;
  } cases[] = {
      {{}, true, LeaveStep::Close},
      {{A::Leaves, A::Leaves}, true, LeaveStep::Close},
      {{A::NoAnswer}, true, LeaveStep::Close},  // a stuck page does not hold the close
      {{A::Leaves, A::Asks, A::NoAnswer}, true, LeaveStep::AskUser},
      {{A::Asks, A::Asks}, true, LeaveStep::AskUser},  // once for both
      {{A::Asks}, false, LeaveStep::Close},
  };
  for (const auto& c : cases) EXPECT_EQ(DecideLeave(c.answers, c.may_refuse), c.expected) << c.answers.size();
}

}  // namespace
}  // namespace quorvel
