// Which presses on the certificate warning count as the user's answer: none in the first second after
// it (or its way past) appeared, none from a key held down, and moving the focus always.
#include "browser/errors/press_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

TEST(PressCounts, WaitsASecondAfterTheWarningShowsAndNeverTakesAHeldKey) {
  const struct {
    PressKind kind;
    std::int64_t after_ms;  // since the warning showed
    bool repeat;
    bool counts;
  } cases[] = {
      {PressKind::Button, 0, false, false},
      {PressKind::Button, 999, false, false},
      {PressKind::Button, 1000, false, true},
      {PressKind::Button, 5000, false, true},
      {PressKind::ActivatingKey, 200, false, false},
      {PressKind::ActivatingKey, 999, false, false},
      {PressKind::ActivatingKey, 1000, false, true},
      {PressKind::ActivatingKey, 5000, true, false},  // Enter held down: its repeats never count
      {PressKind::ActivatingKey, 200, true, false},
      {PressKind::OtherKey, 0, false, true},  // Tab moves the focus at once
      {PressKind::OtherKey, 10, true, true},
      {PressKind::Button, -5, false, false},  // reached the view as the warning showed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PressCounts(c.kind, 10'000, 10'000 + c.after_ms, c.repeat), c.counts)
        << static_cast<int>(c.kind) << " after " << c.after_ms << " ms, repeat " << c.repeat;
  }
}

// One event reaching the view, and whether it goes on to the page; or an action of the page, and
// whether a press on the page allows it (Take).
struct GuardStep {
  enum { Shown, Unguarded, Press, Release, Take, KeyboardLeft } what;
  PressKind kind = PressKind::Button;
  unsigned code = 0;
  std::int64_t at_ms = 0;
  bool passes = true;
};

void RunSteps(const std::vector<GuardStep>& steps) {
  PressGuard guard;
  int index = 0;
  for (const GuardStep& step : steps) {
    SCOPED_TRACE(index++);
    switch (step.what) {
      case GuardStep::Shown:
        guard.Guard(step.at_ms);
        break;
      case GuardStep::Unguarded:
        guard.Unguard();
        break;
      case GuardStep::Press:
        EXPECT_EQ(guard.Press(step.kind, step.code, step.at_ms), step.passes);
        break;
      case GuardStep::Release:
        EXPECT_EQ(guard.Release(step.kind, step.code), step.passes);
        break;
      case GuardStep::Take:
        EXPECT_EQ(guard.TakePress(), step.passes);
        break;
      case GuardStep::KeyboardLeft:
        guard.KeyboardLeft();
        break;
    }
  }
}

constexpr unsigned kEnter = 36;
constexpr unsigned kSpace = 65;
constexpr unsigned kTab = 23;
constexpr unsigned kPrimary = 1;

TEST(PressGuard, KeepsBothPressesOfADoubleClickThatBroughtTheWarningAndTheirReleases) {
  // The site's page took the first press, sent its window to the warning; the second lands on it.
  RunSteps({{GuardStep::Press, PressKind::Button, kPrimary, 0, true},
            {GuardStep::Release, PressKind::Button, kPrimary, 0, true},
            {GuardStep::Shown, {}, 0, 80},
            {GuardStep::Press, PressKind::Button, kPrimary, 150, false},
            {GuardStep::Press, PressKind::Button, kPrimary, 150, false},  // the double press that follows it
            {GuardStep::Release, PressKind::Button, kPrimary, 0, false},  // no click completes on the release
            {GuardStep::Press, PressKind::Button, kPrimary, 900, false},
            {GuardStep::Release, PressKind::Button, kPrimary, 0, false},
            {GuardStep::Press, PressKind::Button, kPrimary, 1100, true},
            {GuardStep::Release, PressKind::Button, kPrimary, 0, true}});
}

TEST(PressGuard, KeepsAKeyHeldSinceBeforeTheWarningForAsLongAsItIsHeld) {
  RunSteps({{GuardStep::Press, PressKind::ActivatingKey, kEnter, 0, true},  // the site's page took it
            {GuardStep::Shown, {}, 0, 50},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 500, false},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 1500, false},  // still held: a repeat
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 3000, false},
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 0, false},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 3200, true},  // pressed again: the user's
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 0, true}});
}

TEST(PressGuard, KeepsTheReleaseOfASpaceItKeptAndLetsTabMoveTheFocusAtOnce) {
  RunSteps({{GuardStep::Shown, {}, 0, 0},
            {GuardStep::Press, PressKind::OtherKey, kTab, 100, true},
            {GuardStep::Release, PressKind::OtherKey, kTab, 0, true},
            {GuardStep::Press, PressKind::ActivatingKey, kSpace, 300, false},
            // A button takes Space on its release: the release of a kept press is kept too, even once the
            // second has passed.
            {GuardStep::Release, PressKind::ActivatingKey, kSpace, 0, false},
            {GuardStep::Press, PressKind::ActivatingKey, kSpace, 1300, true},
            {GuardStep::Release, PressKind::ActivatingKey, kSpace, 0, true}});
}

TEST(PressGuard, StartsTheDelayAgainWhenTheWayPastIsRevealedAndKeepsNothingFromOtherPages) {
  RunSteps({{GuardStep::Press, PressKind::Button, kPrimary, 0, true},  // no warning: the page has every press
            {GuardStep::Release, PressKind::Button, kPrimary, 0, true},
            {GuardStep::Shown, {}, 0, 1000},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 2500, true},  // "Advanced"
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 0, true},
            {GuardStep::Shown, {}, 0, 2600},  // the way past shows
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 3000, false},
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 0, false},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 3600, true},
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 0, true},
            {GuardStep::Unguarded, {}, 0, 0},  // the site's page after Continue
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 3700, true},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 3730,
             true}});  // a held key on a site's page is its own
}

// A key whose release went to another window (the page opened one as the key went down) is not held
// for ever: once the view has lost the keyboard, its next press is a press of its own.
TEST(PressGuard, ForgetsTheKeysHeldWhenTheViewLosesTheKeyboard) {
  RunSteps({{GuardStep::Press, PressKind::ActivatingKey, kEnter, 0, true},
            {GuardStep::KeyboardLeft, {}, 0, 0},
            {GuardStep::Shown, {}, 0, 100},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 2000, true},
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 0, true},
            // Held while the view has the keyboard, it stays held.
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 2100, true},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 2200, false}});
}

// The engine hands the page the input one event at a time: presses that passed while the site's page
// showed can reach the warning once it shows. An action needs a press that passed on the warning itself.
TEST(PressGuard, AllowsAnActionOnlyForAPressOnTheWarningItselfAndOnlyOnce) {
  RunSteps({{GuardStep::Take, {}, 0, 0, true},  // a page that needs no guard
            {GuardStep::Press, PressKind::Button, kPrimary, 0, true},
            {GuardStep::Release, PressKind::Button, kPrimary, 0, true},
            {GuardStep::Shown, {}, 0, 100},
            {GuardStep::Take, {}, 0, 0, false},  // the click from before reaching the warning late
            {GuardStep::Press, PressKind::Button, kPrimary, 600, false},
            {GuardStep::Release, PressKind::Button, kPrimary, 0, false},
            {GuardStep::Take, {}, 0, 0, false},
            {GuardStep::Press, PressKind::OtherKey, kTab, 1200, true},
            {GuardStep::Take, {}, 0, 0, false},  // moving the focus presses nothing
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 1300, true},
            {GuardStep::Take, {}, 0, 0, true},
            {GuardStep::Take, {}, 0, 0, false},  // one action for one press
            {GuardStep::Press, PressKind::Button, kPrimary, 1400, true},
            {GuardStep::Shown, {}, 0, 1500},  // its way past shows: the press before it is spent
            {GuardStep::Take, {}, 0, 0, false}});
}

}  // namespace
}  // namespace quorvel
