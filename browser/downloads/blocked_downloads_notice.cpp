/*
 * Words the held-back downloads message and leaves showing it, and finding the view's bar, to the
 * page bar's functions.
 */
#include "browser/downloads/blocked_downloads_notice.h"

#include <wx/intl.h>

#include "browser/common/page_bar.h"

namespace quorvel {

void ShowBlockedDownloadsNotice(WebKitWebView* view) {
  ShowPageMessage(view, _("This site tried to download several files; the others were blocked."));
}

wxInfoBar* BlockedDownloadsNotice(WebKitWebView* view) { return PageBarOf(view); }

}  // namespace quorvel
