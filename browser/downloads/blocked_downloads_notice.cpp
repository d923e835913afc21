#include "browser/downloads/blocked_downloads_notice.h"

#include <webkit2/webkit2.h>
#include <wx/infobar.h>
#include <wx/intl.h>
#include <wx/weakref.h>

#include "browser/common/page_bar.h"
#include "browser/common/view_record.h"

namespace quorvel {

// Where a view's notice goes, and the bar once made; a part of the view's record.
struct DownloadsNotice {
  wxWeakRef<wxWindow> host;
  wxWeakRef<wxInfoBar> bar;
};

namespace {

DownloadsNotice* NoticeOf(WebKitWebView* view) {
  ViewRecord* record = RecordOf(view);
  return record ? record->notice.get() : nullptr;
}

}  // namespace

void SetNoticeHost(WebKitWebView* view, wxWindow* host) {
  DownloadsNotice* notice = StartPart(view, &ViewRecord::notice);
  if (notice) notice->host = host;
}

void ShowBlockedDownloadsNotice(WebKitWebView* view) {
  DownloadsNotice* notice = NoticeOf(view);
  if (!notice || !notice->host || notice->host->IsBeingDeleted()) return;
  if (!notice->bar) notice->bar = AddBarAbovePage(*notice->host);
  if (!notice->bar) return;
  notice->bar->ShowMessage(_("This site tried to download several files; the others were blocked."),
                           wxICON_INFORMATION);
}

wxInfoBar* BlockedDownloadsNotice(WebKitWebView* view) {
  DownloadsNotice* notice = NoticeOf(view);
  return notice ? notice->bar.get() : nullptr;
}

}  // namespace quorvel
