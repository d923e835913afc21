// What a page may do for its user's clicks and keys: one new window, one download and one link to
// another application for the latest, for a while and on the page it went to; one download of its own
// for each page the user chose; the first refusal reported; a download no page started refused.
#include "browser/common/page_allowance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// One thing that happens to a view, and for the requests what the allowance must answer.
struct Step {
  enum Kind {
    kAct,
    kChosen,
    kReplaced,
    kWindow,
    kWindowWithoutGesture,
    kDownload,
    kLink,
    kLinkWithoutGesture
  } kind;
  std::int64_t at_ms = 0;
  bool allowed = false;  // kWindow, kDownload, kLink
  bool report = false;   // kDownload
};

Step Act(std::int64_t at) { return {Step::kAct, at}; }
Step Chosen() { return {Step::kChosen}; }
Step Replaced() { return {Step::kReplaced}; }
Step Window(std::int64_t at, bool allowed) { return {Step::kWindow, at, allowed}; }
Step WindowWithoutGesture(std::int64_t at) { return {Step::kWindowWithoutGesture, at, false}; }
Step Link(std::int64_t at, bool allowed) { return {Step::kLink, at, allowed}; }
Step LinkWithoutGesture(std::int64_t at) { return {Step::kLinkWithoutGesture, at, false}; }
Step Download(std::int64_t at, bool allowed, bool report = false) {
  return {Step::kDownload, at, allowed, report};
}

constexpr std::int64_t kLife = PageAllowance::kActionLifetimeMs;

TEST(PageAllowance, TheLatestClickOrKeyOpensOneWindowAndStartsOneDownloadAndAPageDownloadsOnceByItself) {
  const struct {
    std::string what;
    std::vector<Step> steps;
  } cases[] = {
      {"no window without a click", {Window(0, false)}},
      {"one window for a click that asks for fifty",
       {Act(0), Window(1, true), Window(1, false), Window(2, false), Window(3, false)}},
      {"two clicks, two windows",
       {Act(0), Window(1, true), Window(1, false), Act(5), Window(6, true), Window(6, false)}},
      {"two clicks before the page answers: the later replaces the earlier, one window",
       {Act(0), Act(1), Window(2, true), Window(2, false), Window(3, false)}},
      {"sixty presses of a held key bank nothing: one window, one download", {[] {
         std::vector<Step> steps;
         for (int i = 0; i < 60; ++i) steps.push_back(Act(i * 33));
         for (int i = 0; i < 3; ++i) steps.push_back(Window(2000 + i, i == 0));
         steps.push_back(Download(2010, true));  // the click's
         steps.push_back(Download(2011, true));  // the page's own
         steps.push_back(Download(2012, false, true));
         return steps;
       }()}},
      {"a new page in the view starts with none",
       {Act(0), Replaced(), Window(1, false), Download(2, true), Download(3, false, true)}},
      {"a click on the new page counts", {Act(0), Replaced(), Act(5), Window(6, true), Download(7, true)}},
      {"the engine saw no gesture: nothing opens, and the click is kept",
       {Act(0), WindowWithoutGesture(1), Window(2, true)}},
      {"a click too old to draw on", {Act(0), Window(kLife + 1, false)}},
      {"a click just in time", {Act(0), Window(kLife, true)}},
      {"the page's own download, then refusals, reported once",
       {Download(0, true), Download(1, false, true), Download(2, false), Download(3, false)}},
      {"a click's download leaves the page's own",
       {Act(0), Download(1, true), Download(2, true), Download(3, false, true)}},
      {"a click allows one window and one download, not two downloads",
       {Download(0, true), Act(10), Window(11, true), Download(12, true), Download(13, false, true)}},
      {"a new page chosen: one download of its own again, and a refusal reported again",
       {Download(0, true), Download(1, false, true), Chosen(), Download(2, true), Download(3, false, true)}},
      {"a click after the refusals allows one more, without a report",
       {Download(0, true), Download(1, false, true), Act(10), Download(11, true), Download(12, false)}},
      {"an old click allows no download",
       {Download(0, true), Act(10), Download(10 + kLife + 1, false, true)}},
      // The lifetime itself, in seconds: a click lasts ten of them.
      {"a click 9 s old opens a window", {Act(0), Window(9000, true)}},
      {"a click 11 s old opens nothing", {Act(0), Window(11000, false)}},
      {"a click 11 s old starts no download", {Download(0, true), Act(0), Download(11000, false, true)}},
      {"choosing a page gives no window", {Chosen(), Window(0, false)}},
      // An entry chosen right after a click on the old page: its load, and the download it turns into,
      // are the choice's; the old page, still shown, keeps nothing of the click either.
      {"choosing a page ends the click before it",
       {Act(0), Chosen(), Window(100, false), Download(200, true), Download(300, false, true)}},
      // A link to another application: one for each click or key, a share of its own.
      {"no link to another application without a click", {Link(0, false), Chosen(), Link(1, false)}},
      {"one link for a click that follows two", {Act(0), Link(1, true), Link(2, false)}},
      {"a click's link leaves its window and its download",
       {Act(0), Link(1, true), Window(2, true), Download(3, true), Link(4, false)}},
      {"a click's window leaves its link", {Act(0), Window(1, true), Link(2, true)}},
      {"the engine saw no gesture: no link, and the click is kept",
       {Act(0), LinkWithoutGesture(1), Link(2, true)}},
      {"a link on a new page needs a click on it",
       {Act(0), Replaced(), Link(1, false), Act(2), Link(3, true)}},
      {"a held key's presses give one link", {Act(0), Act(33), Act(66), Link(70, true), Link(71, false)}},
      {"a click too old for a link", {Act(0), Link(kLife + 1, false)}},
  };
  for (const auto& c : cases) {
    PageAllowance allowance;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const std::string where = c.what + ", step " + std::to_string(i + 1);
      switch (step.kind) {
        case Step::kAct:
          allowance.UserActed(step.at_ms);
          break;
        case Step::kChosen:
          allowance.PageChosen();
          break;
        case Step::kReplaced:
          allowance.PageReplaced();
          break;
        case Step::kWindow:
          EXPECT_EQ(allowance.TakeNewWindow(true, step.at_ms), step.allowed) << where;
          break;
        case Step::kWindowWithoutGesture:
          EXPECT_FALSE(allowance.TakeNewWindow(false, step.at_ms)) << where;
          break;
        case Step::kLink:
          EXPECT_EQ(allowance.TakeApplicationLink(true, step.at_ms), step.allowed) << where;
          break;
        case Step::kLinkWithoutGesture:
          EXPECT_FALSE(allowance.TakeApplicationLink(false, step.at_ms)) << where;
          break;
        case Step::kDownload:
          EXPECT_EQ(allowance.TakeDownload(step.at_ms),
                    (PageAllowance::DownloadVerdict{step.allowed, step.report}))
              << where;
          break;
      }
    }
  }
}

TEST(PageAllowance, CountsTheUsersRequestsAndNothingThePageDoes) {
  PageAllowance allowance;
  EXPECT_EQ(allowance.UserRequests(), 0u);
  allowance.UserActed(0);
  allowance.PageChosen();
  allowance.UserNavigated();
  EXPECT_EQ(allowance.UserRequests(), 3u);
  allowance.PageReplaced();
  allowance.TakeNewWindow(true, 1);
  allowance.TakeDownload(2);
  EXPECT_EQ(allowance.UserRequests(), 3u);
}

TEST(DecideDownloadStart, ADownloadNoPageStartedIsRefusedAndAPagesFollowsItsAllowance) {
  using Verdict = PageAllowance::DownloadVerdict;
  // The program starts no download of its own: one without a page (its view already gone) is refused,
  // and there is no page to tell.
  EXPECT_EQ(DecideDownloadStart(nullptr, 0), (Verdict{false, false}));
  EXPECT_EQ(DecideDownloadStart(nullptr, 1), (Verdict{false, false}));
  PageAllowance page;
  EXPECT_EQ(DecideDownloadStart(&page, 0), (Verdict{true, false}));  // the page's own
  EXPECT_EQ(DecideDownloadStart(&page, 1), (Verdict{false, true}));  // the first refusal, told
  page.UserActed(2);
  EXPECT_EQ(DecideDownloadStart(&page, 3), (Verdict{true, false}));  // the click's
  EXPECT_EQ(DecideDownloadStart(nullptr, 4), (Verdict{false, false}));
  EXPECT_EQ(DecideDownloadStart(&page, 5), (Verdict{false, false}));
}

}  // namespace
}  // namespace quorvel
