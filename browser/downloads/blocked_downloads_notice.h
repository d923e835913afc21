#pragma once

typedef struct _WebKitWebView WebKitWebView;
class wxInfoBar;
class wxWindow;

namespace quorvel {

// Where the notice about a page's refused downloads goes: a bar above `host`, the window that shows
// the view's page, as browsers tell of what they held back from a page without interrupting it. Kept in
// the view's record (view_record.h).
void SetNoticeHost(WebKitWebView* view, wxWindow* host);

// Shows the bar above the view's page saying that its site tried to download several files and the
// others were blocked; it stays until the user closes it.
void ShowBlockedDownloadsNotice(WebKitWebView* view);

// The view's bar, once it has been made.
wxInfoBar* BlockedDownloadsNotice(WebKitWebView* view);

}  // namespace quorvel
