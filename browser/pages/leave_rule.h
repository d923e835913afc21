#pragma once

#include <vector>

namespace quorvel {

// A page's answer to the program's close (webkit_web_view_try_close): it let itself be closed, it asks
// the user first (beforeunload), or it gave no answer within the bounded wait (a stuck process).
enum class PageLeaveAnswer { Leaves, Asks, NoAnswer };

// What closing the program does with the pages' answers: close at once, or ask the user once for
// every page that asks. A page without an answer counts as leaving: nothing may hang the close. When
// the close cannot be refused, nobody is asked.
enum class LeaveStep { Close, AskUser };
LeaveStep DecideLeave(const std::vector<PageLeaveAnswer>& answers, bool may_refuse);

}  // namespace quorvel
