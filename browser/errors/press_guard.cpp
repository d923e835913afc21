#include "browser/errors/press_guard.h"

#include <utility>

namespace quorvel {

bool PressCounts(PressKind kind, std::int64_t shown_at_ms, std::int64_t at_ms, bool repeat) {
  if (kind == PressKind::OtherKey) return true;
  if (repeat && kind == PressKind::ActivatingKey) return false;
  return at_ms - shown_at_ms >= kPressDelayMs;
}

void PressGuard::Guard(std::int64_t at_ms) {
  shown_at_ms_ = at_ms;
  pressed_ = false;
}

void PressGuard::Unguard() { shown_at_ms_.reset(); }

void PressGuard::KeyboardLeft() {
  keys_down_.clear();
  kept_keys_.clear();
}

bool PressGuard::TakePress() {
  if (!shown_at_ms_) return true;
  return std::exchange(pressed_, false);
}

bool PressGuard::Press(PressKind kind, unsigned code, std::int64_t at_ms) {
  if (kind == PressKind::Button) {
    // The second press of a double click comes twice (a press, then a double press): both share a fate.
    const bool counts =
        !kept_buttons_.contains(code) && (!shown_at_ms_ || PressCounts(kind, *shown_at_ms_, at_ms, false));
    if (!counts) kept_buttons_.insert(code);
    pressed_ = pressed_ || (counts && shown_at_ms_.has_value());
    return counts;
  }
  const bool repeat = !keys_down_.insert(code).second;
  const bool counts = !shown_at_ms_ || PressCounts(kind, *shown_at_ms_, at_ms, repeat);
  if (!counts) kept_keys_.insert(code);
  pressed_ = pressed_ || (counts && shown_at_ms_.has_value() && kind == PressKind::ActivatingKey);
  return counts;
}

bool PressGuard::Release(PressKind kind, unsigned code) {
  if (kind == PressKind::Button) return kept_buttons_.erase(code) == 0;
  keys_down_.erase(code);
  return kept_keys_.erase(code) == 0;
}

}  // namespace quorvel
