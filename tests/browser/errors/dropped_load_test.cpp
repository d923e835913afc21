// A load the engine dropped under itself is loaded once more, and only once in a row.
#include "browser/errors/dropped_load.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

TEST(DroppedLoads, LoadsEachDropOnceMoreAndGivesUpOnTheSameAddressDroppedAgain) {
  static constexpr char kA[] = "https://a.example/";
  static constexpr char kB[] = "https://b.example/";
  enum Step { kDropA, kDropB, kShown };
  const struct {
    std::vector<Step> before;
    Step last;
    bool loaded_again;
  } cases[] = {
      {{}, kDropA, true},                // the first drop
      {{kDropA}, kDropA, false},         // dropped again: the page for a failed load
      {{kDropA, kDropA}, kDropA, true},  // the user's Retry after that page: a new first drop
      {{kDropA, kShown}, kDropA, true},  // a page showed in between (the warning, the site)
      {{kDropA}, kDropB, true},          // another address
      {{kDropA, kDropB}, kDropA, true},  // back to the first after another one
  };
  for (const auto& c : cases) {
    DroppedLoads drops;
    auto apply = [&drops](Step step) {
      if (step == kShown) {
        drops.PageShown();
        return true;
      }
      return drops.LoadAgain(step == kDropA ? kA : kB);
    };
    for (Step step : c.before) apply(step);
    EXPECT_EQ(apply(c.last), c.loaded_again) << c.before.size() << " steps before";
  }
}

}  // namespace
}  // namespace quorvel
