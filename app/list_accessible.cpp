#include "app/list_accessible.h"

#include <atk/atk.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <wx/intl.h>

#include <map>

#include "app/list_access_model.h"

namespace {

using quorvel::ListAccessEvent;
using quorvel::ListAccessHost;
using quorvel::ListAccessState;

// ---- The objects ----

struct ListData {
  ListAccessHost* host = nullptr;
  std::vector<std::string> captions;
  ListAccessState state;
  bool captions_stale = true;
  // Whether a reader has asked for the entries: until then nobody needs telling that they changed.
  bool entries_seen = false;
  guint refresh_source = 0;
  std::vector<AtkObject*> entries;  // one per entry, made when first needed; owned
};

struct QuorvelListAccessible {
  GtkWidgetAccessible parent;
  ListData* data;
};
struct QuorvelListAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

struct QuorvelListEntryAccessible {
  AtkObject parent;
  AtkObject* list;  // weak: null once the list is gone
  int index;
  gboolean defunct;
};
struct QuorvelListEntryAccessibleClass {
  AtkObjectClass parent_class;
};

GType quorvel_list_accessible_get_type();
GType quorvel_list_entry_accessible_get_type();

ListData& Data(AtkObject* list) { return *reinterpret_cast<QuorvelListAccessible*>(list)->data; }
QuorvelListEntryAccessible* Entry(gpointer object) {
  return static_cast<QuorvelListEntryAccessible*>(object);
}

void Refresh(AtkObject* list);

// The list as it is now: a change still waiting to be told (RefreshSoon) is told first, so no answer is
// older than the list it describes.
ListData& Current(AtkObject* list) {
  ListData& data = Data(list);
  if (data.refresh_source != 0) {
    g_source_remove(data.refresh_source);
    data.refresh_source = 0;
    Refresh(list);
  }
  return data;
}

// The entry's list, as it is now, while both are live and the list still has its host.
ListData* LiveData(QuorvelListEntryAccessible* entry) {
  if (entry->defunct || entry->list == nullptr) return nullptr;
  ListData& data = Current(entry->list);
  // Telling a waiting change may have removed this very entry.
  if (entry->defunct || data.host == nullptr || entry->index >= static_cast<int>(data.entries.size())) {
    return nullptr;
  }
  return &data;
}

// ---- Keeping the list in step with its host ----

AtkObject* EnsureEntry(AtkObject* list, int index) {
  ListData& data = Data(list);
  AtkObject*& slot = data.entries[index];
  if (slot == nullptr) {
    auto* entry = Entry(g_object_new(quorvel_list_entry_accessible_get_type(), nullptr));
    entry->list = list;
    g_object_add_weak_pointer(G_OBJECT(list), reinterpret_cast<gpointer*>(&entry->list));
    entry->index = index;
    slot = ATK_OBJECT(entry);
  }
  return slot;
}

// An entry object that no longer stands for an entry: a reader holding it sees it defunct.
void RetireEntry(AtkObject* object) {
  QuorvelListEntryAccessible* entry = Entry(object);
  entry->defunct = TRUE;
  if (entry->list != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(entry->list), reinterpret_cast<gpointer*>(&entry->list));
    entry->list = nullptr;
  }
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

void Tell(AtkObject* list, const ListAccessEvent& event) {
  ListData& data = Data(list);
  using Kind = ListAccessEvent::Kind;
  switch (event.kind) {
    case Kind::EntryRemoved: {
      AtkObject* entry = data.entries[event.index];
      data.entries.erase(data.entries.begin() + event.index);
      if (entry != nullptr) RetireEntry(entry);
      if (data.entries_seen) g_signal_emit_by_name(list, "children-changed::remove", event.index, entry);
      if (entry != nullptr) g_object_unref(entry);
      break;
    }
    case Kind::EntryAdded:
      data.entries.insert(data.entries.begin() + event.index, nullptr);
      if (data.entries_seen)
        g_signal_emit_by_name(list, "children-changed::add", event.index, EnsureEntry(list, event.index));
      break;
    case Kind::SelectedOff:
    case Kind::FocusedOff:
      // Only an entry a reader may have been given can have told it about its state.
      if (AtkObject* entry = data.entries[event.index]) {
        atk_object_notify_state_change(
            entry, event.kind == Kind::SelectedOff ? ATK_STATE_SELECTED : ATK_STATE_FOCUSED, FALSE);
      }
      break;
    case Kind::SelectedOn:
      atk_object_notify_state_change(EnsureEntry(list, event.index), ATK_STATE_SELECTED, TRUE);
      break;
    case Kind::FocusedOn:
      atk_object_notify_state_change(EnsureEntry(list, event.index), ATK_STATE_FOCUSED, TRUE);
      break;
    case Kind::SelectionChanged:
      g_signal_emit_by_name(list, "selection-changed");
      break;
    case Kind::ActiveEntryChanged:
      g_signal_emit_by_name(list, "active-descendant-changed", EnsureEntry(list, event.index));
      break;
  }
}

// Reads the host again (the captions only when they may have changed) and tells what changed.
void Refresh(AtkObject* list) {
  ListData& data = Data(list);
  if (data.host == nullptr) return;
  int kept = static_cast<int>(data.captions.size());
  if (data.captions_stale) {
    std::vector<std::string> captions = data.host->Captions();
    kept = quorvel::KeptEntries(data.captions, captions);
    data.captions = std::move(captions);
    data.captions_stale = false;
  }
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(list));
  const ListAccessState next{.entries = static_cast<int>(data.captions.size()),
                             .selected = data.host->SelectedEntry(),
                             .current = data.host->CurrentEntry(),
                             .list_focused = widget != nullptr && gtk_widget_has_focus(widget)};
  const std::vector<ListAccessEvent> events = quorvel::ListAccessEvents(data.state, next, kept);
  data.state = next;
  for (const ListAccessEvent& event : events) Tell(list, event);
}

// Before an answer about the entries: they are read if they may have changed, and from then on a
// reader is told of every change to them.
void PrepareEntries(AtkObject* list) {
  ListData& data = Current(list);
  if (data.captions_stale) Refresh(list);
  data.entries_seen = true;
}

gboolean RefreshNow(gpointer list) {
  Data(static_cast<AtkObject*>(list)).refresh_source = 0;
  Refresh(static_cast<AtkObject*>(list));
  return G_SOURCE_REMOVE;
}

// The list reports one key press as several changes (the focus frame moving, the old entry deselected,
// the new one selected): read once they are all made, they are told as one move, in the order a reader
// needs, and the entry the focus lands on is already selected when it is announced.
void RefreshSoon(AtkObject* list) {
  ListData& data = Data(list);
  if (data.host != nullptr && data.refresh_source == 0) data.refresh_source = g_idle_add(RefreshNow, list);
}

void Detach(AtkObject* list) {
  ListData& data = Data(list);
  data.host = nullptr;
  if (data.refresh_source != 0) g_source_remove(data.refresh_source);
  data.refresh_source = 0;
  for (AtkObject* entry : data.entries) {
    if (entry == nullptr) continue;
    RetireEntry(entry);
    g_object_unref(entry);
  }
  data.entries.clear();
  data.captions.clear();
  data.state = {};
}

// ---- The list ----

void ListSelectionIfaceInit(AtkSelectionIface* iface);
void ListComponentIfaceInit(AtkComponentIface* iface);

G_DEFINE_TYPE_WITH_CODE(QuorvelListAccessible, quorvel_list_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, ListSelectionIfaceInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ListComponentIfaceInit))

gboolean OnListFocusChange(GtkWidget*, GdkEvent*, gpointer list) {
  RefreshSoon(static_cast<AtkObject*>(list));
  return FALSE;
}

void ListInitialize(AtkObject* list, gpointer widget) {
  ATK_OBJECT_CLASS(quorvel_list_accessible_parent_class)->initialize(list, widget);
  // After the widget's own focus handling and the parent class's focus report for the list itself, so
  // the entry the focus lands on is announced after the list.
  g_signal_connect_object(widget, "focus-in-event", G_CALLBACK(OnListFocusChange), list, G_CONNECT_AFTER);
  g_signal_connect_object(widget, "focus-out-event", G_CALLBACK(OnListFocusChange), list, G_CONNECT_AFTER);
  list->role = ATK_ROLE_LIST;
}

gint ListChildCount(AtkObject* list) {
  if (Data(list).host == nullptr) return 0;
  PrepareEntries(list);
  return static_cast<gint>(Data(list).entries.size());
}

AtkObject* ListChild(AtkObject* list, gint index) {
  if (Data(list).host == nullptr) return nullptr;
  PrepareEntries(list);
  if (index < 0 || index >= static_cast<gint>(Data(list).entries.size())) return nullptr;
  return ATK_OBJECT(g_object_ref(EnsureEntry(list, index)));
}

AtkStateSet* ListStates(AtkObject* list) {
  AtkStateSet* states = ATK_OBJECT_CLASS(quorvel_list_accessible_parent_class)->ref_state_set(list);
  // A list can hold a hundred thousand entries: readers ask for the ones they need instead of walking
  // them all.
  if (Data(list).host != nullptr) atk_state_set_add_state(states, ATK_STATE_MANAGES_DESCENDANTS);
  return states;
}

void ListFinalize(GObject* object) {
  auto* self = reinterpret_cast<QuorvelListAccessible*>(object);
  Detach(ATK_OBJECT(object));
  delete self->data;
  self->data = nullptr;
  G_OBJECT_CLASS(quorvel_list_accessible_parent_class)->finalize(object);
}

void quorvel_list_accessible_class_init(QuorvelListAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = ListFinalize;
  AtkObjectClass* atk_class = ATK_OBJECT_CLASS(klass);
  atk_class->initialize = ListInitialize;
  atk_class->get_n_children = ListChildCount;
  atk_class->ref_child = ListChild;
  atk_class->ref_state_set = ListStates;
}

void quorvel_list_accessible_init(QuorvelListAccessible* self) { self->data = new ListData; }

// One entry at a time, as the list selects.
gboolean SelectionAdd(AtkSelection* selection, gint index) {
  ListData& data = Current(ATK_OBJECT(selection));
  if (data.host == nullptr || index < 0 || index >= data.state.entries) return FALSE;
  data.host->SelectEntry(index);
  return TRUE;
}

gboolean SelectionClear(AtkSelection* selection) {
  ListData& data = Current(ATK_OBJECT(selection));
  if (data.host == nullptr) return FALSE;
  data.host->ClearSelection();
  return TRUE;
}

AtkObject* SelectionRef(AtkSelection* selection, gint i) {
  AtkObject* list = ATK_OBJECT(selection);
  ListData& data = Current(list);
  if (data.host == nullptr || i != 0 || data.state.selected == quorvel::kNoEntry) return nullptr;
  return ATK_OBJECT(g_object_ref(EnsureEntry(list, data.state.selected)));
}

gint SelectionCount(AtkSelection* selection) {
  const ListData& data = Current(ATK_OBJECT(selection));
  return data.host != nullptr && data.state.selected != quorvel::kNoEntry ? 1 : 0;
}

gboolean SelectionHas(AtkSelection* selection, gint index) {
  const ListData& data = Current(ATK_OBJECT(selection));
  return data.host != nullptr && index != quorvel::kNoEntry && index == data.state.selected;
}

gboolean SelectionRemove(AtkSelection* selection, gint i) {
  if (i != 0 || SelectionCount(selection) == 0) return FALSE;
  return SelectionClear(selection);
}

gboolean SelectionAll(AtkSelection*) { return FALSE; }

void ListSelectionIfaceInit(AtkSelectionIface* iface) {
  iface->add_selection = SelectionAdd;
  iface->clear_selection = SelectionClear;
  iface->ref_selection = SelectionRef;
  iface->get_selection_count = SelectionCount;
  iface->is_child_selected = SelectionHas;
  iface->remove_selection = SelectionRemove;
  iface->select_all_selection = SelectionAll;
}

// The entry under a point, found by the list itself: the default would make an object for every entry
// to ask each whether it holds the point.
AtkObject* ListEntryAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
  AtkObject* list = ATK_OBJECT(component);
  ListData& data = Data(list);
  if (data.host == nullptr) return nullptr;
  PrepareEntries(list);
  gint list_x = 0, list_y = 0;
  atk_component_get_extents(component, &list_x, &list_y, nullptr, nullptr, coords);
  const int index = data.host->EntryAt(x - list_x, y - list_y);
  if (index < 0 || index >= static_cast<int>(data.entries.size())) return nullptr;
  return ATK_OBJECT(g_object_ref(EnsureEntry(list, index)));
}

// The widget's own answers (extents, layer, focus) stay; the point lookup is the list's.
void ListComponentIfaceInit(AtkComponentIface* iface) { iface->ref_accessible_at_point = ListEntryAtPoint; }

// ---- An entry ----

void EntryActionIfaceInit(AtkActionIface* iface);
void EntryComponentIfaceInit(AtkComponentIface* iface);

G_DEFINE_TYPE_WITH_CODE(QuorvelListEntryAccessible, quorvel_list_entry_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, EntryActionIfaceInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, EntryComponentIfaceInit))

const gchar* EntryName(AtkObject* object) {
  QuorvelListEntryAccessible* entry = Entry(object);
  const ListData* data = LiveData(entry);
  if (data == nullptr) return nullptr;
  return data->captions[entry->index].c_str();
}

AtkObject* EntryParent(AtkObject* object) { return Entry(object)->list; }

gint EntryIndex(AtkObject* object) {
  QuorvelListEntryAccessible* entry = Entry(object);
  return LiveData(entry) != nullptr ? entry->index : -1;
}

AtkStateSet* EntryStates(AtkObject* object) {
  QuorvelListEntryAccessible* entry = Entry(object);
  AtkStateSet* states = atk_state_set_new();
  const ListData* data = LiveData(entry);
  if (data == nullptr) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  for (AtkStateType always : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SELECTABLE,
                              ATK_STATE_FOCUSABLE}) {
    atk_state_set_add_state(states, always);
  }
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(entry->list));
  if (widget != nullptr && gtk_widget_is_drawable(widget) && data->host->EntryInView(entry->index)) {
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
  }
  const quorvel::EntryStates own = quorvel::StatesOfEntry(data->state, entry->index);
  if (own.selected) atk_state_set_add_state(states, ATK_STATE_SELECTED);
  if (own.focused) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  return states;
}

void EntryFinalize(GObject* object) {
  QuorvelListEntryAccessible* entry = Entry(object);
  if (entry->list != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(entry->list), reinterpret_cast<gpointer*>(&entry->list));
  }
  G_OBJECT_CLASS(quorvel_list_entry_accessible_parent_class)->finalize(object);
}

void quorvel_list_entry_accessible_class_init(QuorvelListEntryAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = EntryFinalize;
  AtkObjectClass* atk_class = ATK_OBJECT_CLASS(klass);
  atk_class->get_name = EntryName;
  atk_class->get_parent = EntryParent;
  atk_class->get_index_in_parent = EntryIndex;
  atk_class->ref_state_set = EntryStates;
}

void quorvel_list_entry_accessible_init(QuorvelListEntryAccessible* entry) {
  entry->list = nullptr;
  entry->index = 0;
  entry->defunct = FALSE;
  ATK_OBJECT(entry)->role = ATK_ROLE_LIST_ITEM;
}

// The default action, as a double-click on the entry.
gboolean EntryDoAction(AtkAction* action, gint i) {
  QuorvelListEntryAccessible* entry = Entry(action);
  ListData* data = LiveData(entry);
  if (i != 0 || data == nullptr) return FALSE;
  return data->host->ActivateEntry(entry->index);
}

gint EntryActionCount(AtkAction*) { return 1; }

const gchar* EntryActionName(AtkAction*, gint i) { return i == 0 ? "activate" : nullptr; }

const gchar* EntryActionLocalizedName(AtkAction*, gint i) {
  if (i != 0) return nullptr;
  // Kept for the caller: ATK hands out the text without giving it away.
  static std::string localized;
  // TRANSLATORS: what a screen reader offers to do with a site entry: open the site in the window.
  localized = _("Open").utf8_string();
  return localized.c_str();
}

void EntryActionIfaceInit(AtkActionIface* iface) {
  iface->do_action = EntryDoAction;
  iface->get_n_actions = EntryActionCount;
  iface->get_name = EntryActionName;
  iface->get_localized_name = EntryActionLocalizedName;
}

void EntryExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  QuorvelListEntryAccessible* entry = Entry(component);
  const ListData* data = LiveData(entry);
  gint left = 0, top = 0, wide = 0, high = 0;
  if (data != nullptr) {
    const quorvel::EntryArea area = data->host->AreaOfEntry(entry->index);
    gint list_x = 0, list_y = 0;
    // Relative to the list itself its own area is the answer; otherwise the list's corner is added.
    if (coords != ATK_XY_PARENT) {
      atk_component_get_extents(ATK_COMPONENT(entry->list), &list_x, &list_y, nullptr, nullptr, coords);
    }
    left = list_x + area.x;
    top = list_y + area.y;
    wide = area.width;
    high = area.height;
  }
  if (x != nullptr) *x = left;
  if (y != nullptr) *y = top;
  if (width != nullptr) *width = wide;
  if (height != nullptr) *height = high;
}

gboolean EntryGrabFocus(AtkComponent* component) {
  QuorvelListEntryAccessible* entry = Entry(component);
  ListData* data = LiveData(entry);
  if (data == nullptr) return FALSE;
  data->host->FocusEntry(entry->index);
  return TRUE;
}

AtkLayer EntryLayer(AtkComponent*) { return ATK_LAYER_WIDGET; }

void EntryComponentIfaceInit(AtkComponentIface* iface) {
  iface->get_extents = EntryExtents;
  iface->grab_focus = EntryGrabFocus;
  iface->get_layer = EntryLayer;
}

// ---- Answering for one widget ----

// GTK 3 keeps a widget's accessible in the widget's private data, made by its class on first request
// (gtk_widget_real_get_accessible), and offers no way to set it for one widget. The class's
// get_accessible is the one way in: it now answers with the object a widget carries under this key and,
// for every widget without one, as the class always did.
GQuark OwnAccessibleKey() {
  static const GQuark key = g_quark_from_static_string("quorvel-own-accessible");
  return key;
}

using AccessibleAnswer = AtkObject* (*)(GtkWidget*);

std::map<GType, AccessibleAnswer>& ClassAnswers() {
  static std::map<GType, AccessibleAnswer> answers;
  return answers;
}

AtkObject* AnswerWithOwnAccessible(GtkWidget* widget) {
  if (auto* own = static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(widget), OwnAccessibleKey())))
    return own;
  // A subclass made after the change took the changed answer with it: its own is its parent's.
  for (GType type = G_OBJECT_TYPE(widget); type != 0; type = g_type_parent(type)) {
    const auto found = ClassAnswers().find(type);
    if (found != ClassAnswers().end()) return found->second(widget);
  }
  return nullptr;
}

void AnswerThroughOwnAccessibles(GtkWidget* widget) {
  GtkWidgetClass* widget_class = GTK_WIDGET_GET_CLASS(widget);
  if (widget_class->get_accessible == AnswerWithOwnAccessible) return;
  ClassAnswers()[G_OBJECT_TYPE(widget)] = widget_class->get_accessible;
  widget_class->get_accessible = AnswerWithOwnAccessible;
}

void OnWidgetDestroyed(GtkWidget*, gpointer list) {
  Detach(static_cast<AtkObject*>(list));
  gtk_accessible_set_widget(GTK_ACCESSIBLE(list), nullptr);
}

}  // namespace

namespace quorvel {

AtkObject* InstallListAccessible(GtkWidget* widget, ListAccessHost& host,
                                 const std::string& accessible_name) {
  AnswerThroughOwnAccessibles(widget);
  // Made as GTK makes a widget's accessible: the widget set at construction, then initialised with it.
  AtkObject* list = ATK_OBJECT(g_object_new(quorvel_list_accessible_get_type(), "widget", widget, nullptr));
  atk_object_initialize(list, widget);
  atk_object_set_name(list, accessible_name.c_str());
  Data(list).host = &host;
  g_object_set_qdata_full(G_OBJECT(widget), OwnAccessibleKey(), g_object_ref(list), g_object_unref);
  g_signal_connect_object(widget, "destroy", G_CALLBACK(OnWidgetDestroyed), list, GConnectFlags(0));
  return list;
}

void ListEntriesChanged(AtkObject* list) {
  ListData& data = Data(list);
  data.captions_stale = true;
  // Only a reader that has seen the entries needs telling; any other reads them when it asks.
  if (data.entries_seen) RefreshSoon(list);
}

void ListSelectionChanged(AtkObject* list) { RefreshSoon(list); }

void DetachListAccessible(AtkObject* list) { Detach(list); }

}  // namespace quorvel
