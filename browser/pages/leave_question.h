#pragma once

#include <map>
#include <vector>

#include "browser/pages/leave_rule.h"

class wxWindow;
typedef struct _WebKitScriptDialog WebKitScriptDialog;

namespace quorvel {

struct PageState;

// Whether the program may close, for its pages: every view showing a page is asked to close
// (webkit_web_view_try_close) and given kLeaveAnswerWaitMs to answer; a page that asks before being
// left (beforeunload) has the user asked, once for all such pages, in the user's language. "Stay"
// refuses the close (when `may_refuse`); "Leave" lets every page go. A page whose process does not
// answer in time counts as leaving: nothing here can hang the close. The pages stay as they are
// until the program goes.
bool PagesAllowClose(wxWindow* parent, bool may_refuse);

constexpr unsigned kLeaveAnswerWaitMs = 2000;

// The answers collected while PagesAllowClose asks; the watch and the dialog handler fill it in.
struct LeaveInquiry {
  std::map<PageState*, PageLeaveAnswer> answers;
  std::vector<WebKitScriptDialog*> questions;  // held until the user answers
};
void NotePageLeaves(PageState& page);
void NotePageAsks(PageState& page, WebKitScriptDialog* question);
void NotePageGone(PageState& page);

}  // namespace quorvel
