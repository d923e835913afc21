#include "app/site_list_access.h"

#include <glib-object.h>
#include <wx/listctrl.h>

#include "app/list_access_model.h"

namespace quorvel {
namespace {

constexpr long kSelectedAndFocused = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;

// The list draws its entries in a window of its own, its one child in list view, which also takes the
// keyboard focus for it.
wxWindow* EntriesWindow(wxListCtrl* list) {
  for (wxWindow* child : list->GetChildren()) {
    if (static_cast<void*>(child) == static_cast<void*>(list->m_mainWin)) return child;
  }
  wxFAIL_MSG("a list without the window that draws its entries");
  return list;
}

// A double-click on the entry, as the pointer gives one: the first click selects the entry, then the
// double-click arrives at the window that draws the entries, which hands it to the list, whose handler
// opens the entry. An error from there is shown as any handler's is (the application's error box).
void DoubleClickEntry(wxListCtrl* list, wxWindow* entries, int index) {
  if (index >= list->GetItemCount()) return;
  list->SetItemState(index, kSelectedAndFocused, kSelectedAndFocused);
  list->EnsureVisible(index);
  wxRect area;
  list->GetItemRect(index, area);
  wxMouseEvent click(wxEVT_LEFT_DCLICK);
  click.SetPosition(area.GetPosition() + wxPoint(area.width / 2, area.height / 2));
  click.SetLeftDown(true);
  click.SetEventObject(entries);
  click.SetId(entries->GetId());
  entries->GetEventHandler()->SafelyProcessEvent(click);
}

}  // namespace

SiteListAccess::SiteListAccess(wxListCtrl* list, const wxString& name)
    : list_(list),
      entries_window_(EntriesWindow(list)),
      accessible_(InstallListAccessible(entries_window_->m_wxwindow, *this, name.utf8_string())) {
  // Each handler lets the event go on to the window's own handlers.
  for (const auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED, wxEVT_LIST_ITEM_FOCUSED}) {
    list_->Bind(type, [this](wxListEvent& event) {
      event.Skip();
      ListSelectionChanged(accessible_);
    });
  }
  for (const auto type : {wxEVT_LIST_INSERT_ITEM, wxEVT_LIST_DELETE_ITEM, wxEVT_LIST_DELETE_ALL_ITEMS}) {
    list_->Bind(type, [this](wxListEvent& event) {
      event.Skip();
      ListEntriesChanged(accessible_);
    });
  }
}

SiteListAccess::~SiteListAccess() {
  DetachListAccessible(accessible_);
  g_object_unref(accessible_);
}

std::vector<std::string> SiteListAccess::Captions() const {
  const int count = list_->GetItemCount();
  std::vector<std::string> captions;
  captions.reserve(count);
  for (int i = 0; i < count; ++i) captions.push_back(list_->GetItemText(i).utf8_string());
  return captions;
}

int SiteListAccess::SelectedEntry() const {
  return static_cast<int>(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

int SiteListAccess::CurrentEntry() const {
  return static_cast<int>(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
}

EntryArea SiteListAccess::AreaOfEntry(int index) const {
  // In list view the entries' window fills the list, so the list's item areas are the window's.
  wxRect area;
  if (!list_->GetItemRect(index, area)) return {};
  return {area.x, area.y, area.width, area.height};
}

bool SiteListAccess::EntryInView(int index) const {
  wxRect area;
  if (!entries_window_->IsShownOnScreen() || !list_->GetItemRect(index, area)) return false;
  return area.Intersects(wxRect(entries_window_->GetClientSize()));
}

int SiteListAccess::EntryAt(int x, int y) const {
  int flags = 0;
  const long index = list_->HitTest(wxPoint(x, y), flags);
  return index >= 0 && (flags & wxLIST_HITTEST_ONITEM) != 0 ? static_cast<int>(index) : kNoEntry;
}

void SiteListAccess::SelectEntry(int index) {
  list_->SetItemState(index, kSelectedAndFocused, kSelectedAndFocused);
  list_->EnsureVisible(index);
}

void SiteListAccess::ClearSelection() {
  const int selected = SelectedEntry();
  if (selected != kNoEntry) list_->SetItemState(selected, 0, wxLIST_STATE_SELECTED);
}

void SiteListAccess::FocusEntry(int index) {
  SelectEntry(index);
  entries_window_->SetFocus();
}

bool SiteListAccess::ActivateEntry(int index) {
  if (index < 0 || index >= list_->GetItemCount()) return false;
  // After the reader's request has been answered: opening an entry may show the error box, and the
  // reader must not wait for that box to be closed.
  list_->CallAfter(
      [list = list_, entries = entries_window_, index] { DoubleClickEntry(list, entries, index); });
  return true;
}

}  // namespace quorvel
