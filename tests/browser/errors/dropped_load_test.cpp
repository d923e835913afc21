// A load the engine dropped under itself, before it committed, is loaded once more for each page the
// user asked for.
#include "browser/errors/dropped_load.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

TEST(DroppedLoads, LoadsEachDropOnceMoreForEachPageTheUserAskedFor) {
  // One drop reported, with the user's requests counted so far and whether the load had committed.
  struct Drop {
    unsigned requests;
    bool committed;
  };
  constexpr DropAnswer kAgain = DropAnswer::LoadAgain, kPage = DropAnswer::FailurePage,
                       kNothing = DropAnswer::Nothing;
  const struct {
    const char* what;
    std::vector<Drop> before;
    Drop last;
    DropAnswer answer;
  } cases[] = {
      {"the first drop", {}, {1, false}, kAgain},
      {"dropped again: the page for a failed load", {{1, false}}, {1, false}, kPage},
      {"redirects that keep leading to drops", {{1, false}, {1, false}}, {1, false}, kPage},
      {"the user's Retry after that page: a new first drop", {{1, false}, {1, false}}, {2, false}, kAgain},
      {"another entry", {{1, false}}, {2, false}, kAgain},
      {"the user's click on the page between them", {{4, false}}, {5, false}, kAgain},
      // Cancelled once the page had committed: it was sent, and what arrived of it stays.
      {"a page already half shown", {}, {1, true}, kNothing},
      {"a half-shown page spends no reload", {{1, true}}, {1, false}, kAgain},
  };
  for (const auto& c : cases) {
    DroppedLoads drops;
    for (const Drop& drop : c.before) drops.Answer(drop.committed, drop.requests);
    EXPECT_EQ(drops.Answer(c.last.committed, c.last.requests), c.answer) << c.what;
  }
}

}  // namespace
}  // namespace quorvel
