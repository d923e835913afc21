/*
 * Keeps a small budget that the user's requests fill and the page's requests spend. UserActed
 * stores a fresh action with one share for each kind of request; the Take methods fetch it through
 * Current, which forgets it once it is too old, and clear the share they use. Downloads have a
 * second source, one free start that only PageChosen renews.
 */
#include "browser/common/page_allowance.h"

namespace quorvel {

void PageAllowance::UserActed(std::int64_t now_ms) {
  action_ = Action{now_ms};
  ++user_requests_;
}

void PageAllowance::PageChosen() {
  action_.reset();
  ++user_requests_;
  download_of_its_own_ = true;
  refusal_reported_ = false;
}

// The free download and the report flag stay as they are, so a page that moves itself to another
// address gains no second free start.
void PageAllowance::PageReplaced() { action_.reset(); }

PageAllowance::Action* PageAllowance::Current(std::int64_t now_ms) {
  // The limit itself still counts: an action at 5000 can be drawn on at 15000 and is dropped at
  // 15001.
  if (action_ && now_ms - action_->at_ms > kActionLifetimeMs) action_.reset();
  return action_ ? &*action_ : nullptr;
}

bool PageAllowance::TakeShare(bool Action::*share, bool engine_saw_gesture, std::int64_t now_ms) {
  // Leaves before the share is touched, so a request without a gesture does not use up the user's
  // action.
  if (!engine_saw_gesture) return false;
  Action* action = Current(now_ms);
  if (!action || !(action->*share)) return false;
  action->*share = false;
  return true;
}

bool PageAllowance::TakeNewWindow(bool engine_saw_gesture, std::int64_t now_ms) {
  return TakeShare(&Action::window_left, engine_saw_gesture, now_ms);
}

bool PageAllowance::TakeApplicationLink(bool engine_saw_gesture, std::int64_t now_ms) {
  return TakeShare(&Action::link_left, engine_saw_gesture, now_ms);
}

PageAllowance::DownloadVerdict PageAllowance::TakeDownload(std::int64_t now_ms) {
  // The action's share is spent first, which saves the free start for a download that comes
  // without a click.
  if (Action* action = Current(now_ms); action && action->download_left) {
    action->download_left = false;
    return {true, false};
  }
  if (download_of_its_own_) {
    download_of_its_own_ = false;
    return {true, false};
  }
  // Read before the flag is set, so that only the first refusal since PageChosen asks for a
  // report.
  const bool report = !refusal_reported_;
  refusal_reported_ = true;
  return {false, report};
}

PageAllowance::DownloadVerdict DecideDownloadStart(PageAllowance* page, std::int64_t now_ms) {
  if (!page) return {false, false};
  return page->TakeDownload(now_ms);
}

}  // namespace quorvel
