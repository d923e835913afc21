#include "browser/common/page_allowance.h"

#include <algorithm>

namespace quorvel {

void PageAllowance::UserActed(std::int64_t now_ms) {
  Expire(now_ms);
  actions_.push_back({now_ms});
}

void PageAllowance::PageChosen() {
  download_of_its_own_ = true;
  refusal_reported_ = false;
}

void PageAllowance::Expire(std::int64_t now_ms) {
  while (!actions_.empty() && (now_ms - actions_.front().at_ms > kActionLifetimeMs ||
                               (!actions_.front().window_left && !actions_.front().download_left))) {
    actions_.pop_front();
  }
}

bool PageAllowance::TakeNewWindow(bool engine_saw_gesture, std::int64_t now_ms) {
  if (!engine_saw_gesture) return false;
  Expire(now_ms);
  const auto action =
      std::find_if(actions_.begin(), actions_.end(), [](const Action& a) { return a.window_left; });
  if (action == actions_.end()) return false;
  action->window_left = false;
  return true;
}

PageAllowance::DownloadVerdict PageAllowance::TakeDownload(std::int64_t now_ms) {
  Expire(now_ms);
  const auto action =
      std::find_if(actions_.begin(), actions_.end(), [](const Action& a) { return a.download_left; });
  if (action != actions_.end()) {
    action->download_left = false;
    return {true, false};
  }
  if (download_of_its_own_) {
    download_of_its_own_ = false;
    return {true, false};
  }
  const bool report = !refusal_reported_;
  refusal_reported_ = true;
  return {false, report};
}

}  // namespace quorvel
