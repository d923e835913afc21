#pragma once

typedef struct _WebKitNavigationAction WebKitNavigationAction;
typedef struct _WebKitWebView WebKitWebView;
class wxInfoBar;

namespace quorvel {

// Gives a view the program's answer to links that go to other applications (mailto:, a chat
// program's, a torrent's, a download manager's: app_link_rule.h), in place of the engine's bare line
// "The URL can't be shown". The page stays as it is. For a link the user followed (a click or key, one
// link for each, common/page_allowance.h), in the page, a frame or a window it opened, the program
// asks in a dialog of its own whether to open it with the application the desktop names for its
// scheme (GIO's default for x-scheme-handler/SCHEME), and Open hands that application the link (never
// through a shell). A download manager's link with no application for it offers to download the
// address it wraps as a download of the view's; a link no application takes, or one that cannot be
// unwrapped, gets a message in the bar above the page (common/page_bar.h). What a page tries without
// its user's action asks nothing and opens nothing. One question at a time; while one is up or a
// close of the program is under way, further links ask nothing.
void FollowApplicationLinks(WebKitWebView* view);

// The engine's request for a new window from `opener`'s page, when its address goes to another
// application (a window.open of such a link from a click): taken as a link the opener follows.
// Returns whether it was such a link, for which no window opens.
bool TakeApplicationLinkForNewWindow(WebKitWebView* opener, WebKitNavigationAction* action);

// The view's bar above its page, once it has been made.
wxInfoBar* ApplicationLinkBar(WebKitWebView* view);

}  // namespace quorvel
