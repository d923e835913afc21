// What a page may do for its user's clicks and keys: one new window and one download for each, for a
// while; one download of its own for each page the user chose; the first refusal reported.
#include "browser/common/page_allowance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// One thing that happens to a view, and for the requests what the allowance must answer.
struct Step {
  enum Kind { kAct, kChosen, kWindow, kWindowWithoutGesture, kDownload } kind;
  std::int64_t at_ms = 0;
  bool allowed = false;  // kWindow, kDownload
  bool report = false;   // kDownload
};

Step Act(std::int64_t at) { return {Step::kAct, at}; }
Step Chosen() { return {Step::kChosen}; }
Step Window(std::int64_t at, bool allowed) { return {Step::kWindow, at, allowed}; }
Step WindowWithoutGesture(std::int64_t at) { return {Step::kWindowWithoutGesture, at, false}; }
Step Download(std::int64_t at, bool allowed, bool report = false) {
  return {Step::kDownload, at, allowed, report};
}

constexpr std::int64_t kLife = PageAllowance::kActionLifetimeMs;

TEST(PageAllowance, EachClickOrKeyOpensOneWindowAndStartsOneDownloadAndAPageDownloadsOnceByItself) {
  const struct {
    std::string what;
    std::vector<Step> steps;
  } cases[] = {
      {"no window without a click", {Window(0, false)}},
      {"one window for a click that asks for fifty",
       {Act(0), Window(1, true), Window(1, false), Window(2, false), Window(3, false)}},
      {"two clicks, two windows",
       {Act(0), Window(1, true), Window(1, false), Act(5), Window(6, true), Window(6, false)}},
      {"two clicks before the page answers: still one each",
       {Act(0), Act(1), Window(2, true), Window(2, true), Window(3, false)}},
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
      {"choosing a page gives no window", {Chosen(), Window(0, false)}},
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
        case Step::kWindow:
          EXPECT_EQ(allowance.TakeNewWindow(true, step.at_ms), step.allowed) << where;
          break;
        case Step::kWindowWithoutGesture:
          EXPECT_FALSE(allowance.TakeNewWindow(false, step.at_ms)) << where;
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

}  // namespace
}  // namespace quorvel
