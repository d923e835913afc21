#include "browser/common/page_bar.h"

#include <wx/infobar.h>
#include <wx/sizer.h>

namespace quorvel {

wxInfoBar* AddBarAbovePage(wxWindow& host) {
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

}  // namespace quorvel
