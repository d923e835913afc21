#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quorvel {

// What reaches a page as a press: a pointer button going down, a finger touching the screen, a key
// that presses what has the focus (Enter, Space), or any other key (Tab, which only moves the focus).
enum class PressKind { Button, Touch, ActivatingKey, OtherKey };

// The delay browsers put on security prompts: a press that reaches the certificate warning this soon
// after the warning, or its way past, appeared was aimed at what was there before.
inline constexpr std::int64_t kPressDelayMs = 1000;

// How long a press on the warning stands behind an action of its page: a button's form is submitted
// within moments of the click or key that pressed it, so a press the page has not used by then was
// no press of that button.
inline constexpr std::int64_t kPressLifetimeMs = 1000;

// How long a press in another view of the program may have given that view's page the engine's
// "user gesture", which a page's script can spend on navigating another window: as long as a page may
// draw on its user's click or key (PageAllowance::kActionLifetimeMs).
inline constexpr std::int64_t kGestureLifetimeMs = 10000;

// Whether a press on the warning counts as the user's answer to it: not a button, a touch or an
// activating key within kPressDelayMs of `shown_at_ms`, and never a key held down (`repeat`: it went
// down again without coming up). Moving the focus always counts.
bool PressCounts(PressKind kind, std::int64_t shown_at_ms, std::int64_t at_ms, bool repeat);

// A navigation to one of the warning's own actions, as the engine reports it.
struct ActionRequest {
  std::int64_t at_ms = 0;
  bool engine_gesture = false;   // the engine saw a user's gesture behind it
  bool form_submission = false;  // it submits a form, as the warning's buttons do
  // The latest press the user made in any other view of the program, if any.
  std::optional<std::int64_t> press_elsewhere_ms;
};

// What one view's guard knows when an action of the warning is asked for.
struct GuardFacts {
  std::optional<std::int64_t> shown_at_ms;      // the warning (or its way past) showed; none: no guard
  std::optional<std::int64_t> counted_press_ms;  // a press that counted, on the warning, not yet used
  std::optional<std::int64_t> last_press_ms;     // the latest press of any kind that reached the view
};

// Whether an action of the program's page is the user's own.
// - A page without the guard: whenever the engine saw the user's gesture.
// - The warning: only a form's submission with the user's gesture, at least kPressDelayMs after it
//   showed, and either
//   - pressed on the warning itself: a press that counted, at most kPressLifetimeMs before, with no
//     press in another view since (that view's script could have sent it); or
//   - pressed by assistive technology: a screen reader presses a button through the page's
//     accessible objects, which never go through the view's input, so no press is behind the gesture.
//     None reached this view within kPressLifetimeMs, nor any other view within kGestureLifetimeMs:
//     no page's script can have had a gesture to spend.
bool ActionIsTheUsers(const GuardFacts& guard, const ActionRequest& request);

// Keeps from one view's page the presses that do not count while the warning is shown, and the releases
// that end them (a Space or a click completes on the release). It sees every key, button and touch of
// the view, whatever page it shows, so a key held down since before the warning is known as held.
// Times are the monotonic clock's, in milliseconds, when the event reaches the view.
class PressGuard {
 public:
  // The page the view shows from `at_ms` is the warning (or it revealed its way past); a later call
  // starts the delay again.
  void Guard(std::int64_t at_ms);
  // The view shows a page that needs no guard.
  void Unguard();

  // The view lost the keyboard: a key held now comes up elsewhere, and is not held for the view the
  // next time it goes down in it.
  void KeyboardLeft();

  // Whether the event goes on to the page. `code` is the key's hardware code, the button's number or
  // the touch's sequence.
  bool Press(PressKind kind, unsigned code, std::int64_t at_ms);
  bool Release(PressKind kind, unsigned code, std::int64_t at_ms);

  // Whether an action of the page is the user's (ActionIsTheUsers), using up the press behind it. The
  // engine hands the page the input the view passed on one event at a time, so a press that passed
  // while the page before showed can reach the warning after it showed; it is no press on the warning.
  bool TakeAction(const ActionRequest& request);

 private:
  std::optional<std::int64_t> shown_at_ms_;
  std::optional<std::int64_t> counted_press_ms_;  // a counted press on the warning, or its release
  std::optional<std::int64_t> last_press_ms_;
  std::set<unsigned> keys_down_;
  std::set<unsigned> kept_keys_;  // pressed and kept from the page: their release is kept too
  std::set<std::pair<PressKind, unsigned>> kept_points_;  // buttons and touches kept likewise
};

// The latest press the user made in each view, so that a view can tell whether a press in another one
// came after its own.
class PressLog {
 public:
  void Pressed(const void* view, std::int64_t at_ms);
  void Forget(const void* view);
  std::optional<std::int64_t> LatestElsewhere(const void* view) const;

 private:
  std::vector<std::pair<const void*, std::int64_t>> latest_;
};

}  // namespace quorvel
