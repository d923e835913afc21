// What a navigation to the program's own address on its page for a failed load asks for: an action
// that page offers, from the user's own click or key, with that page's token, and nothing else.
#include "browser/errors/failure_action.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

constexpr char kBase[] = "quorvel-failure://0123456789abcdef0123456789abcdef/";

TEST(ChooseFailureAction, TakesOnlyTheShownPagesOwnActionsFromTheUser) {
  const FailureOffer first_step{.back = true, .reveal = true, .proceed = false};
  const FailureOffer way_past{.back = false, .reveal = false, .proceed = true};
  const struct {
    std::string target;
    FailureOffer offer;
    bool gesture;
    FailureAction action;
  } cases[] = {
      {ActionAddress(kBase, FailureAction::Retry) + "?", {}, true, FailureAction::Retry},  // a form's GET
      {ActionAddress(kBase, FailureAction::Retry), {}, true, FailureAction::Retry},
      {ActionAddress(kBase, FailureAction::Back) + "?", first_step, true, FailureAction::Back},
      {ActionAddress(kBase, FailureAction::Reveal) + "?", first_step, true, FailureAction::Reveal},
      {ActionAddress(kBase, FailureAction::Proceed) + "?", way_past, true, FailureAction::Proceed},
      // The right token from a script, without the user's click or key: nothing.
      {ActionAddress(kBase, FailureAction::Retry) + "?", {}, false, FailureAction::None},
      {ActionAddress(kBase, FailureAction::Proceed) + "?", way_past, false, FailureAction::None},
      {ActionAddress(kBase, FailureAction::Reveal) + "?", first_step, false, FailureAction::None},
      // What the page does not offer: no way past before the details, none for a host under HSTS, no
      // Back without a page behind.
      {ActionAddress(kBase, FailureAction::Proceed) + "?", first_step, true, FailureAction::None},
      {ActionAddress(kBase, FailureAction::Proceed) + "?", {}, true, FailureAction::None},
      {ActionAddress(kBase, FailureAction::Back) + "?", way_past, true, FailureAction::None},
      {ActionAddress(kBase, FailureAction::Reveal) + "?", way_past, true, FailureAction::None},
      // Another page's token, or none, or a name the page never made.
      {"quorvel-failure://00000000000000000000000000000000/proceed?", way_past, true, FailureAction::None},
      {"quorvel-failure://0123456789abcdef0123456789abcdef0/retry", {}, true, FailureAction::None},
      {"quorvel-failure:///retry", {}, true, FailureAction::None},
      {std::string(kBase) + "retry/again", {}, true, FailureAction::None},
      {std::string(kBase) + "proceed#", way_past, true, FailureAction::None},
      {std::string(kBase), {}, true, FailureAction::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseFailureAction(c.target, kBase, c.offer, c.gesture), c.action)
        << c.target << " gesture " << c.gesture;
  }
}

TEST(ChooseFailureAction, TakesNothingWhileNoPageOfTheProgramsIsShown) {
  EXPECT_EQ(ChooseFailureAction("quorvel-failure:///retry", "", {}, true), FailureAction::None);
  EXPECT_EQ(ChooseFailureAction("retry", "", {}, true), FailureAction::None);
}

}  // namespace
}  // namespace quorvel
