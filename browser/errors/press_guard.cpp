#include "browser/errors/press_guard.h"

#include <algorithm>

namespace quorvel {
namespace {

bool IsPoint(PressKind kind) { return kind == PressKind::Button || kind == PressKind::Touch; }

}  // namespace

bool PressCounts(PressKind kind, std::int64_t shown_at_ms, std::int64_t at_ms, bool repeat) {
  if (kind == PressKind::OtherKey) return true;
  if (repeat && kind == PressKind::ActivatingKey) return false;
  return at_ms - shown_at_ms >= kPressDelayMs;
}

bool ActionIsTheUsers(const GuardFacts& guard, const ActionRequest& request) {
  if (!request.engine_gesture) return false;
  if (!guard.shown_at_ms) return true;
  if (!request.form_submission || request.at_ms - *guard.shown_at_ms < kPressDelayMs) return false;
  const std::optional<std::int64_t>& elsewhere = request.press_elsewhere_ms;
  if (guard.counted_press_ms && request.at_ms - *guard.counted_press_ms <= kPressLifetimeMs &&
      (!elsewhere || *elsewhere < *guard.counted_press_ms))
    return true;
  const bool no_press_here = !guard.last_press_ms || request.at_ms - *guard.last_press_ms > kPressLifetimeMs;
  const bool no_press_elsewhere = !elsewhere || request.at_ms - *elsewhere > kGestureLifetimeMs;
  return no_press_here && no_press_elsewhere;
}

void PressGuard::Guard(std::int64_t at_ms) {
  shown_at_ms_ = at_ms;
  counted_press_ms_.reset();
}

void PressGuard::Unguard() {
  shown_at_ms_.reset();
  counted_press_ms_.reset();
}

void PressGuard::KeyboardLeft() {
  keys_down_.clear();
  kept_keys_.clear();
}

bool PressGuard::TakeAction(const ActionRequest& request) {
  if (!ActionIsTheUsers({shown_at_ms_, counted_press_ms_, last_press_ms_}, request)) return false;
  counted_press_ms_.reset();
  return true;
}

bool PressGuard::Press(PressKind kind, unsigned code, std::int64_t at_ms) {
  last_press_ms_ = at_ms;
  bool counts;
  if (IsPoint(kind)) {
    // The second press of a double click comes twice (a press, then a double press): both share a fate.
    counts = !kept_points_.contains({kind, code}) && (!shown_at_ms_ || PressCounts(kind, *shown_at_ms_, at_ms, false));
    if (!counts) kept_points_.insert({kind, code});
  } else {
    // A held key's repeats share the fate of its first press for its release: the release of a press
    // that went on goes on too, or the page would keep a key down that is up.
    const bool repeat = !keys_down_.insert(code).second;
    counts = !shown_at_ms_ || PressCounts(kind, *shown_at_ms_, at_ms, repeat);
    if (!counts && !repeat) kept_keys_.insert(code);
  }
  if (counts && shown_at_ms_ && kind != PressKind::OtherKey) counted_press_ms_ = at_ms;
  return counts;
}

bool PressGuard::Release(PressKind kind, unsigned code, std::int64_t at_ms) {
  bool passes;
  if (IsPoint(kind)) {
    passes = kept_points_.erase({kind, code}) == 0;
  } else {
    keys_down_.erase(code);
    passes = kept_keys_.erase(code) == 0;
  }
  // A click, a tap and a Space press the button on their release: the press behind the action is that
  // recent.
  if (passes && counted_press_ms_ && kind != PressKind::OtherKey) counted_press_ms_ = at_ms;
  return passes;
}

void PressLog::Pressed(const void* view, std::int64_t at_ms) {
  const auto known = std::find_if(latest_.begin(), latest_.end(), [view](const auto& entry) { return entry.first == view; });
  if (known != latest_.end())
    known->second = at_ms;
  else
    latest_.emplace_back(view, at_ms);
}

void PressLog::Forget(const void* view) {
  std::erase_if(latest_, [view](const auto& entry) { return entry.first == view; });
}

std::optional<std::int64_t> PressLog::LatestElsewhere(const void* view) const {
  std::optional<std::int64_t> latest;
  for (const auto& [pressed_view, at_ms] : latest_) {
    if (pressed_view != view && (!latest || at_ms > *latest)) latest = at_ms;
  }
  return latest;
}

}  // namespace quorvel
