#pragma once

typedef struct _WebKitWebView WebKitWebView;
class wxInfoBar;

namespace quorvel {

// Says in the bar above the view's page (common/page_bar.h) that its site tried to download several
// files and the others were blocked, as browsers tell of what they held back from a page without
// interrupting it; it stays until the user closes it.
void ShowBlockedDownloadsNotice(WebKitWebView* view);

// The view's bar, once it has been made.
wxInfoBar* BlockedDownloadsNotice(WebKitWebView* view);

}  // namespace quorvel
