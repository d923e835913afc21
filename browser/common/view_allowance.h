#pragma once

#include "browser/common/page_allowance.h"

typedef struct _WebKitWebView WebKitWebView;

namespace quorvel {

// The allowance (page_allowance.h) of one view's page, kept in the view's record (view_record.h); null
// for a view without one, whose page is given nothing. Times come from the monotonic clock.
PageAllowance* AllowanceOf(WebKitWebView* view);
std::int64_t AllowanceClockMs();

// Follows the view's loads: each page that commits starts without the actions given to the one before.
void FollowPagesForAllowance(WebKitWebView* view);

// A click or key of the user's went to the view's page.
void NoteUserAction(WebKitWebView* view);
// The user chose a new page for the view.
void NotePageChosen(WebKitWebView* view);
// The user asked the view to go back, forward or reload, by a key or button the program takes itself.
void NoteUserNavigated(WebKitWebView* view);

}  // namespace quorvel
