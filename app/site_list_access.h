#pragma once

#include <wx/string.h>

#include "app/list_accessible.h"

class wxListCtrl;
class wxWindow;

namespace quorvel {

// A site list as screen readers read it: its entries, selection and focused entry through the list's
// accessible object (list_accessible), kept in step with the list's own events. The default action of
// an entry is a double-click on it, raised as the list raises one, so it opens the entry the same way.
// Lives as long as the window that holds the list.
class SiteListAccess final : public ListAccessHost {
 public:
  SiteListAccess(wxListCtrl* list, const wxString& name);
  ~SiteListAccess() override;
  SiteListAccess(const SiteListAccess&) = delete;
  SiteListAccess& operator=(const SiteListAccess&) = delete;

  std::vector<std::string> Captions() const override;
  int SelectedEntry() const override;
  int CurrentEntry() const override;
  EntryArea AreaOfEntry(int index) const override;
  bool EntryInView(int index) const override;
  int EntryAt(int x, int y) const override;
  void SelectEntry(int index) override;
  void ClearSelection() override;
  void FocusEntry(int index) override;
  bool ActivateEntry(int index) override;

 private:
  wxListCtrl* list_;
  // The window inside the list that draws the entries and takes the keyboard focus.
  wxWindow* entries_window_;
  AtkObject* accessible_;
};

}  // namespace quorvel
