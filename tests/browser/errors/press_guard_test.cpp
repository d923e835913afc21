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
struct Step {
  enum { Shown, Unguarded, Press, Release, Take, KeyboardLeft } what;
  PressKind kind = PressKind::Button;
  unsigned code = 0;
  std::int64_t at_ms = 0;
  bool passes = true;
};

void RunSteps(const std::vector<Step>& steps) {
  PressGuard guard;
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    switch (step.what) {
      case Step::Shown:
        guard.Guard(step.at_ms);
        break;
      case Step::Unguarded:
        guard.Unguard();
        break;
      case Step::Press:
        EXPECT_EQ(guard.Press(step.kind, step.code, step.at_ms), step.passes);
        break;
      case Step::Release:
        EXPECT_EQ(guard.Release(step.kind, step.code), step.passes);
        break;
      case Step::Take:
        EXPECT_EQ(guard.TakePress(), step.passes);
        break;
      case Step::KeyboardLeft:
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
  RunSteps({{Step::Press, PressKind::Button, kPrimary, 0, true},
            {Step::Release, PressKind::Button, kPrimary, 0, true},
            {Step::Shown, {}, 0, 80},
            {Step::Press, PressKind::Button, kPrimary, 150, false},
            {Step::Press, PressKind::Button, kPrimary, 150, false},  // the double press that follows it
            {Step::Release, PressKind::Button, kPrimary, 0, false},  // no click completes on the release
            {Step::Press, PressKind::Button, kPrimary, 900, false},
            {Step::Release, PressKind::Button, kPrimary, 0, false},
            {Step::Press, PressKind::Button, kPrimary, 1100, true},
            {Step::Release, PressKind::Button, kPrimary, 0, true}});
}

TEST(PressGuard, KeepsAKeyHeldSinceBeforeTheWarningForAsLongAsItIsHeld) {
  RunSteps({{Step::Press, PressKind::ActivatingKey, kEnter, 0, true},  // the site's page took it
            {Step::Shown, {}, 0, 50},
            {Step::Press, PressKind::ActivatingKey, kEnter, 500, false},
            {Step::Press, PressKind::ActivatingKey, kEnter, 1500, false},  // still held: a repeat
            {Step::Press, PressKind::ActivatingKey, kEnter, 3000, false},
            {Step::Release, PressKind::ActivatingKey, kEnter, 0, false},
            {Step::Press, PressKind::ActivatingKey, kEnter, 3200, true},  // pressed again: the user's
            {Step::Release, PressKind::ActivatingKey, kEnter, 0, true}});
}

TEST(PressGuard, KeepsTheReleaseOfASpaceItKeptAndLetsTabMoveTheFocusAtOnce) {
  RunSteps({{Step::Shown, {}, 0, 0},
            {Step::Press, PressKind::OtherKey, kTab, 100, true},
            {Step::Release, PressKind::OtherKey, kTab, 0, true},
            {Step::Press, PressKind::ActivatingKey, kSpace, 300, false},
            // A button takes Space on its release: the release of a kept press is kept too, even once the
            // second has passed.
            {Step::Release, PressKind::ActivatingKey, kSpace, 0, false},
            {Step::Press, PressKind::ActivatingKey, kSpace, 1300, true},
            {Step::Release, PressKind::ActivatingKey, kSpace, 0, true}});
}

TEST(PressGuard, StartsTheDelayAgainWhenTheWayPastIsRevealedAndKeepsNothingFromOtherPages) {
  RunSteps({{Step::Press, PressKind::Button, kPrimary, 0, true},  // no warning: the page has every press
            {Step::Release, PressKind::Button, kPrimary, 0, true},
            {Step::Shown, {}, 0, 1000},
            {Step::Press, PressKind::ActivatingKey, kEnter, 2500, true},  // "Advanced"
            {Step::Release, PressKind::ActivatingKey, kEnter, 0, true},
            {Step::Shown, {}, 0, 2600},  // the way past shows
            {Step::Press, PressKind::ActivatingKey, kEnter, 3000, false},
            {Step::Release, PressKind::ActivatingKey, kEnter, 0, false},
            {Step::Press, PressKind::ActivatingKey, kEnter, 3600, true},
            {Step::Release, PressKind::ActivatingKey, kEnter, 0, true},
            {Step::Unguarded, {}, 0, 0},  // the site's page after Continue
            {Step::Press, PressKind::ActivatingKey, kEnter, 3700, true},
            {Step::Press, PressKind::ActivatingKey, kEnter, 3730,
             true}});  // a held key on a site's page is its own
}

// A key whose release went to another window (the page opened one as the key went down) is not held
// for ever: once the view has lost the keyboard, its next press is a press of its own.
TEST(PressGuard, ForgetsTheKeysHeldWhenTheViewLosesTheKeyboard) {
  RunSteps({{Step::Press, PressKind::ActivatingKey, kEnter, 0, true},
            {Step::KeyboardLeft, {}, 0, 0},
            {Step::Shown, {}, 0, 100},
            {Step::Press, PressKind::ActivatingKey, kEnter, 2000, true},
            {Step::Release, PressKind::ActivatingKey, kEnter, 0, true},
            // Held while the view has the keyboard, it stays held.
            {Step::Press, PressKind::ActivatingKey, kEnter, 2100, true},
            {Step::Press, PressKind::ActivatingKey, kEnter, 2200, false}});
}

// The engine hands the page the input one event at a time: presses that passed while the site's page
// showed can reach the warning once it shows. An action needs a press that passed on the warning itself.
TEST(PressGuard, AllowsAnActionOnlyForAPressOnTheWarningItselfAndOnlyOnce) {
  RunSteps({{Step::Take, {}, 0, 0, true},  // a page that needs no guard
            {Step::Press, PressKind::Button, kPrimary, 0, true},
            {Step::Release, PressKind::Button, kPrimary, 0, true},
            {Step::Shown, {}, 0, 100},
            {Step::Take, {}, 0, 0, false},  // the click from before reaching the warning late
            {Step::Press, PressKind::Button, kPrimary, 600, false},
            {Step::Release, PressKind::Button, kPrimary, 0, false},
            {Step::Take, {}, 0, 0, false},
            {Step::Press, PressKind::OtherKey, kTab, 1200, true},
            {Step::Take, {}, 0, 0, false},  // moving the focus presses nothing
            {Step::Press, PressKind::ActivatingKey, kEnter, 1300, true},
            {Step::Take, {}, 0, 0, true},
            {Step::Take, {}, 0, 0, false},  // one action for one press
            {Step::Press, PressKind::Button, kPrimary, 1400, true},
            {Step::Shown, {}, 0, 1500},  // its way past shows: the press before it is spent
            {Step::Take, {}, 0, 0, false}});
}

}  // namespace
}  // namespace quorvel
