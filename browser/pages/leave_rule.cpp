/*
 * Reduces the pages' answers to one step: a single Asks gives AskUser, an empty list or only
 * NoAnswer gives Close.
 */
#include "browser/pages/leave_rule.h"

#include <algorithm>

namespace quorvel {

LeaveStep DecideLeave(const std::vector<PageLeaveAnswer>& answers, bool may_refuse) {
  if (!may_refuse) return LeaveStep::Close;
  const bool asks = std::find(answers.begin(), answers.end(), PageLeaveAnswer::Asks) != answers.end();
  return asks ? LeaveStep::AskUser : LeaveStep::Close;
}

}  // namespace quorvel
