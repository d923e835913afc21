/*
 * Puts one message bar above a view's page, made only when there is something to say.
 * GiveViewAPageBar starts the part in the view's record and stores the host window, so the record
 * must exist before it is called. ShowPageMessage then finds the host through that part, makes the
 * bar if there is none and shows the text. Without a part or a living host, the message is
 * dropped.
 */
#include "browser/common/page_bar.h"

#include <webkit2/webkit2.h>
#include <wx/infobar.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include "browser/common/view_record.h"

namespace quorvel {

// Where a view's bar goes, and the bar once made; a part of the view's record.
struct PageBar {
  // Both references are weak because the record does not own the windows: each reads null once its
  // window is destroyed, so nothing here follows a stale pointer.
  wxWeakRef<wxWindow> host;
  wxWeakRef<wxInfoBar> bar;
};

namespace {

PageBar* PageBarPartOf(WebKitWebView* view) {
  ViewRecord* record = RecordOf(view);
  return record ? record->bar.get() : nullptr;
}

}  // namespace

wxInfoBar* AddBarAbovePage(wxWindow& host) {
  wxSizer* sizer = host.GetContainingSizer();
  if (!sizer || !host.GetParent()) return nullptr;
  std::size_t index = 0;
  // Counts the items before the host: with the host third, the index ends at 2, and inserting
  // there pushes the host down by one.
  for (const wxSizerItem* item : sizer->GetChildren()) {
    if (item->GetWindow() == &host) break;
    ++index;
  }
  auto* bar = new wxInfoBar(host.GetParent());
  sizer->Insert(index, bar, wxSizerFlags().Expand());
  return bar;
}

void GiveViewAPageBar(WebKitWebView* view, wxWindow* host) {
  if (PageBar* part = StartPart(view, &ViewRecord::bar)) part->host = host;
}

void ShowPageMessage(WebKitWebView* view, const wxString& message) {
  PageBar* part = PageBarPartOf(view);
  wxWindow* host = PageHostOf(view);
  if (!part || !host) return;
  // A null reference means that no bar was made yet or that its window is gone; either way a new
  // one is made. It can stay null when the host has no sizer.
  if (!part->bar) part->bar = AddBarAbovePage(*host);
  if (part->bar) part->bar->ShowMessage(message, wxICON_INFORMATION);
}

wxWindow* PageHostOf(WebKitWebView* view) {
  PageBar* part = PageBarPartOf(view);
  // A window being deleted can still be reachable through the weak reference, so that state is
  // checked as well.
  return part && part->host && !part->host->IsBeingDeleted() ? part->host.get() : nullptr;
}

wxInfoBar* PageBarOf(WebKitWebView* view) {
  PageBar* part = PageBarPartOf(view);
  return part ? part->bar.get() : nullptr;
}

}  // namespace quorvel
