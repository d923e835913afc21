// Which presses on the certificate warning count as the user's answer: none in the first second after
// it (or its way past) appeared, none from a key held down, and moving the focus always; and which of
// its page's actions are the user's: a press on the warning itself just before, or a screen reader's.
#include "browser/errors/press_guard.h"

#include <gtest/gtest.h>

#include <optional>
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
      {PressKind::Touch, 400, false, false},  // a tap is a press like a click
      {PressKind::Touch, 1000, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PressCounts(c.kind, 10'000, 10'000 + c.after_ms, c.repeat), c.counts)
        << static_cast<int>(c.kind) << " after " << c.after_ms << " ms, repeat " << c.repeat;
  }
}

TEST(ActionIsTheUsers, APressOnTheWarningJustBeforeOrAScreenReadersPressWithNoPressAnywhere) {
  constexpr std::int64_t kShown = 10'000;
  const struct {
    const char* what;
    GuardFacts guard;
    ActionRequest request;
    bool users;
  } cases[] = {
      // A page of the program's without the guard (a failed load's Retry): the engine's gesture.
      {"unguarded page, gesture", {}, {kShown, true, false, {}}, true},
      {"unguarded page, no gesture", {}, {kShown, false, true, {}}, false},
      // Pressed on the warning: the press is at most a second old, and nothing was pressed elsewhere since.
      {"press just before", {kShown, kShown + 1500, kShown + 1500}, {kShown + 1600, true, true, {}}, true},
      {"press a second before", {kShown, kShown + 1500, kShown + 1500}, {kShown + 2500, true, true, {}}, true},
      // Long after the press, with nothing pressed anywhere since, only a screen reader's press (or the
      // press, come very late) can be behind it.
      {"press long before, nothing since", {kShown, kShown + 1500, kShown + 1500}, {kShown + 2600, true, true, {}},
       true},
      // The press on the warning is long past; the user's click in another view is behind the action.
      {"press long before, then one in another view",
       {kShown, kShown + 1500, kShown + 1500},
       {kShown + 9000, true, true, kShown + 8900},
       false},
      {"press, then one in another view",
       {kShown, kShown + 1500, kShown + 1500},
       {kShown + 1700, true, true, kShown + 1600},
       false},
      {"press after one in another view",
       {kShown, kShown + 1500, kShown + 1500},
       {kShown + 1700, true, true, kShown + 1400},
       true},
      {"press, no gesture", {kShown, kShown + 1500, kShown + 1500}, {kShown + 1600, false, true, {}}, false},
      // The warning's buttons submit forms: a script's navigation to an action's address is none of them.
      {"press, not a form", {kShown, kShown + 1500, kShown + 1500}, {kShown + 1600, true, false, {}}, false},
      // A screen reader's press comes through the page's accessible objects, with no input event at all.
      {"no press anywhere", {kShown, {}, {}}, {kShown + 1200, true, true, {}}, true},
      {"no press anywhere, in the delay", {kShown, {}, {}}, {kShown + 900, true, true, {}}, false},
      {"no press anywhere, not a form", {kShown, {}, {}}, {kShown + 1200, true, false, {}}, false},
      {"a kept press here just before", {kShown, {}, kShown + 800}, {kShown + 1500, true, true, {}}, false},
      {"a press here long before", {kShown, {}, kShown - 500}, {kShown + 1200, true, true, {}}, true},
      {"a press elsewhere 5 s before", {kShown, {}, {}}, {kShown + 6000, true, true, kShown + 1000}, false},
      {"a press elsewhere 11 s before", {kShown, {}, {}}, {kShown + 12'000, true, true, kShown + 1000}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(ActionIsTheUsers(c.guard, c.request), c.users) << c.what;
}

// One event reaching the view, and whether it goes on to the page; or an action of the page asked for
// at `at_ms` by a form's submission with the user's gesture, and whether it is the user's (Take).
struct GuardStep {
  enum { Shown, Unguarded, Press, Release, Take, KeyboardLeft } what;
  PressKind kind = PressKind::Button;
  unsigned code = 0;
  std::int64_t at_ms = 0;
  bool passes = true;
  std::optional<std::int64_t> pressed_elsewhere_ms = {};  // for Take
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
        EXPECT_EQ(guard.Release(step.kind, step.code, step.at_ms), step.passes);
        break;
      case GuardStep::Take:
        EXPECT_EQ(guard.TakeAction({step.at_ms, true, true, step.pressed_elsewhere_ms}), step.passes);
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
constexpr unsigned kFinger = 7;

TEST(PressGuard, KeepsBothPressesOfADoubleClickThatBroughtTheWarningAndTheirReleases) {
  // The site's page took the first press, sent its window to the warning; the second lands on it.
  RunSteps({{GuardStep::Press, PressKind::Button, kPrimary, 0, true},
            {GuardStep::Release, PressKind::Button, kPrimary, 40, true},
            {GuardStep::Shown, {}, 0, 80},
            {GuardStep::Press, PressKind::Button, kPrimary, 150, false},
            {GuardStep::Press, PressKind::Button, kPrimary, 150, false},  // the double press that follows it
            {GuardStep::Release, PressKind::Button, kPrimary, 200, false},  // no click completes on the release
            {GuardStep::Press, PressKind::Button, kPrimary, 900, false},
            {GuardStep::Release, PressKind::Button, kPrimary, 950, false},
            {GuardStep::Take, {}, 0, 1100, false},
            {GuardStep::Press, PressKind::Button, kPrimary, 1100, true},
            {GuardStep::Release, PressKind::Button, kPrimary, 1150, true},
            {GuardStep::Take, {}, 0, 1160, true}});
}

TEST(PressGuard, TreatsATapAsAClick) {
  RunSteps({{GuardStep::Shown, {}, 0, 0},
            {GuardStep::Press, PressKind::Touch, kFinger, 300, false},
            {GuardStep::Release, PressKind::Touch, kFinger, 350, false},
            {GuardStep::Take, {}, 0, 1200, false},
            {GuardStep::Press, PressKind::Touch, kFinger, 1300, true},
            {GuardStep::Release, PressKind::Touch, kFinger, 1400, true},
            {GuardStep::Take, {}, 0, 1420, true}});
}

TEST(PressGuard, KeepsTheRepeatsOfAKeyHeldSinceBeforeTheWarningButNotItsRelease) {
  RunSteps({{GuardStep::Press, PressKind::ActivatingKey, kEnter, 0, true},  // the site's page took it
            {GuardStep::Shown, {}, 0, 50},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 500, false},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 1500, false},  // still held: a repeat
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 3000, false},
            {GuardStep::Take, {}, 0, 3010, false},
            // The page had its press: it has the release too, or the key would stay down for it.
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 3100, true},
            {GuardStep::Take, {}, 0, 3110, false},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 3200, true},  // pressed again: the user's
            {GuardStep::Take, {}, 0, 3210, true},
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 3300, true}});
}

// A button takes Space on its release: a Space held on it past the keyboard's repeat delay still
// presses it when it comes up.
TEST(PressGuard, LetsASlowSpaceThroughWithItsReleaseAndKeepsItsRepeats) {
  RunSteps({{GuardStep::Shown, {}, 0, 0},
            {GuardStep::Press, PressKind::ActivatingKey, kSpace, 1500, true},
            {GuardStep::Press, PressKind::ActivatingKey, kSpace, 2100, false},  // the repeats
            {GuardStep::Press, PressKind::ActivatingKey, kSpace, 2140, false},
            {GuardStep::Press, PressKind::ActivatingKey, kSpace, 3900, false},
            {GuardStep::Release, PressKind::ActivatingKey, kSpace, 4000, true},
            {GuardStep::Take, {}, 0, 4020, true},
            // Up is up: the next press of the key is a press of its own.
            {GuardStep::Press, PressKind::ActivatingKey, kSpace, 4500, true}});
}

TEST(PressGuard, KeepsTheReleaseOfASpaceItKeptAndLetsTabMoveTheFocusAtOnce) {
  RunSteps({{GuardStep::Shown, {}, 0, 0},
            {GuardStep::Press, PressKind::OtherKey, kTab, 100, true},
            {GuardStep::Release, PressKind::OtherKey, kTab, 150, true},
            {GuardStep::Press, PressKind::ActivatingKey, kSpace, 300, false},
            // The release of a kept press is kept too, even once the second has passed.
            {GuardStep::Release, PressKind::ActivatingKey, kSpace, 1200, false},
            {GuardStep::Take, {}, 0, 1210, false},
            {GuardStep::Press, PressKind::ActivatingKey, kSpace, 1300, true},
            {GuardStep::Release, PressKind::ActivatingKey, kSpace, 1400, true}});
}

TEST(PressGuard, StartsTheDelayAgainWhenTheWayPastIsRevealedAndKeepsNothingFromOtherPages) {
  RunSteps({{GuardStep::Press, PressKind::Button, kPrimary, 0, true},  // no warning: the page has every press
            {GuardStep::Release, PressKind::Button, kPrimary, 50, true},
            {GuardStep::Shown, {}, 0, 1000},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 2500, true},  // "Advanced"
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 2550, true},
            {GuardStep::Shown, {}, 0, 2600},  // the way past shows
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 3000, false},
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 3050, false},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 3600, true},
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 3650, true},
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
            {GuardStep::Release, PressKind::ActivatingKey, kEnter, 2050, true},
            // Held while the view has the keyboard, it stays held.
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 2100, true},
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 2200, false}});
}

// The engine hands the page the input one event at a time: presses that passed while the site's page
// showed can reach the warning once it shows. An action needs a press that passed on the warning itself,
// just before, and each press allows one.
TEST(PressGuard, AllowsAnActionOnlyForAPressOnTheWarningItselfJustBeforeAndOnlyOnce) {
  RunSteps({{GuardStep::Take, {}, 0, 0, true},  // a page that needs no guard
            {GuardStep::Press, PressKind::Button, kPrimary, 0, true},
            {GuardStep::Release, PressKind::Button, kPrimary, 30, true},
            {GuardStep::Shown, {}, 0, 100},
            {GuardStep::Take, {}, 0, 120, false},  // the click from before reaching the warning late
            {GuardStep::Press, PressKind::Button, kPrimary, 600, false},
            {GuardStep::Release, PressKind::Button, kPrimary, 650, false},
            {GuardStep::Take, {}, 0, 700, false},
            {GuardStep::Press, PressKind::OtherKey, kTab, 1200, true},
            {GuardStep::Take, {}, 0, 1210, false},  // moving the focus presses nothing
            {GuardStep::Press, PressKind::ActivatingKey, kEnter, 1300, true},
            {GuardStep::Take, {}, 0, 1310, true},
            {GuardStep::Take, {}, 0, 1320, false},  // one action for one press
            // A click presses a button on its release: the press behind the action is that recent, and
            // the user's click in another view before it has no part in it.
            {GuardStep::Press, PressKind::Button, kPrimary, 1400, true},
            {GuardStep::Release, PressKind::Button, kPrimary, 2000, true},
            {GuardStep::Take, {}, 0, 2900, true, 1000},
            {GuardStep::Press, PressKind::Button, kPrimary, 2700, true},
            {GuardStep::Shown, {}, 0, 2800},  // its way past shows: the press before it is spent
            {GuardStep::Take, {}, 0, 2810, false}});
}

TEST(PressLog, TellsTheLatestPressInAnyOtherView) {
  int a = 0, b = 0, c = 0;
  PressLog log;
  EXPECT_EQ(log.LatestElsewhere(&a), std::nullopt);
  log.Pressed(&a, 100);
  EXPECT_EQ(log.LatestElsewhere(&a), std::nullopt);
  EXPECT_EQ(log.LatestElsewhere(&b), 100);
  log.Pressed(&b, 200);
  log.Pressed(&c, 150);
  log.Pressed(&a, 300);
  EXPECT_EQ(log.LatestElsewhere(&a), 200);
  EXPECT_EQ(log.LatestElsewhere(&b), 300);
  log.Forget(&b);
  EXPECT_EQ(log.LatestElsewhere(&a), 150);
}

}  // namespace
}  // namespace quorvel
