#include "browser/downloads/blocked_downloads_notice.h"

#include <webkit2/webkit2.h>
#include <wx/infobar.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

namespace quorvel {
namespace {

constexpr char kNoticeKey[] = "quorvel-blocked-downloads-notice";

struct Notice {
  wxWeakRef<wxWindow> host;
  wxWeakRef<wxInfoBar> bar;
};

Notice* NoticeOf(WebKitWebView* view) {
  return view ? static_cast<Notice*>(g_object_get_data(G_OBJECT(view), kNoticeKey)) : nullptr;
}

// The bar goes right above the page, in the sizer that lays the page out.
wxInfoBar* MakeBar(wxWindow& host) {
  wxSizer* sizer = host.GetContainingSizer();
  if (!sizer || !host.GetParent()) return nullptr;
  std::size_t index = 0;
  for (const wxSizerItem* item : sizer->GetChildren()) {
    if (item->GetWindow() == &host) break;
    ++index;
  }
  auto* bar = new wxInfoBar(host.GetParent());
  sizer->Insert(index, bar, wxSizerFlags().Expand());
  return bar;
}

}  // namespace

void SetNoticeHost(WebKitWebView* view, wxWindow* host) {
  g_object_set_data_full(G_OBJECT(view), kNoticeKey, new Notice{host, nullptr},
                         [](gpointer data) { delete static_cast<Notice*>(data); });
}

void ShowBlockedDownloadsNotice(WebKitWebView* view) {
  Notice* notice = NoticeOf(view);
  if (!notice || !notice->host || notice->host->IsBeingDeleted()) return;
  if (!notice->bar) notice->bar = MakeBar(*notice->host);
  if (!notice->bar) return;
  notice->bar->ShowMessage(_("This site tried to download several files; the others were blocked."),
                           wxICON_INFORMATION);
}

wxInfoBar* BlockedDownloadsNotice(WebKitWebView* view) {
  Notice* notice = NoticeOf(view);
  return notice ? notice->bar.get() : nullptr;
}

}  // namespace quorvel
