#pragma once

#include <cstdint>
#include <optional>
#include <set>

namespace quorvel {

// What reaches a page as a press: a pointer button going down, a key that presses what has the focus
// (Enter, Space), or any other key (Tab, which only moves the focus).
enum class PressKind { Button, ActivatingKey, OtherKey };

// The delay browsers put on security prompts: a press that reaches the certificate warning this soon
// after the warning, or its way past, appeared was aimed at what was there before.
inline constexpr std::int64_t kPressDelayMs = 1000;

// Whether a press on the warning counts as the user's answer to it: not a button or an activating key
// within kPressDelayMs of `shown_at_ms`, and never a key held down (`repeat`: it went down again
// without coming up). Moving the focus always counts.
bool PressCounts(PressKind kind, std::int64_t shown_at_ms, std::int64_t at_ms, bool repeat);

// Keeps from one view's page the presses that do not count while the warning is shown, and the releases
// that end them (a Space or a click completes on the release). It sees every key and button of the view,
// whatever page it shows, so a key held down since before the warning is known as held. Times are the
// monotonic clock's, in milliseconds, when the event reaches the view.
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

  // Whether the event goes on to the page. `code` is the key's hardware code or the button's number.
  bool Press(PressKind kind, unsigned code, std::int64_t at_ms);
  bool Release(PressKind kind, unsigned code);

  // Whether a button or an activating key went on to the warning since it (or its way past) showed, and
  // was not taken yet: what an action of the page needs. The engine hands the page the input the view
  // passed on one event at a time, so a press that passed while the page before showed can reach the
  // warning after it showed; it is no press on the warning. True for a page that needs no guard.
  bool TakePress();

 private:
  std::optional<std::int64_t> shown_at_ms_;
  bool pressed_ = false;
  std::set<unsigned> keys_down_;
  std::set<unsigned> kept_keys_;  // pressed and kept from the page: their release is kept too
  std::set<unsigned> kept_buttons_;
};

}  // namespace quorvel
