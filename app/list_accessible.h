#pragma once

#include <string>
#include <vector>

typedef struct _AtkObject AtkObject;
typedef struct _GtkWidget GtkWidget;

// The accessible object of a list that one GtkWidget draws by itself: the list role, one list-item
// child per entry with its caption as name, the selection, the focused entry, a default action and the
// entries' places on screen, as a screen reader reads them through ATK and AT-SPI. What the entries
// are and what is done to them comes from a host, the toolkit-level list it describes.
namespace quorvel {

// Where an entry is drawn, relative to the top-left corner of the list's widget.
struct EntryArea {
  int x = 0, y = 0, width = 0, height = 0;
};

class ListAccessHost {
 public:
  virtual ~ListAccessHost() = default;
  virtual std::vector<std::string> Captions() const = 0;  // UTF-8, in the list's order
  virtual int SelectedEntry() const = 0;                  // kNoEntry when none
  virtual int CurrentEntry() const = 0;                   // the one the keyboard acts on, or kNoEntry
  virtual EntryArea AreaOfEntry(int index) const = 0;
  virtual bool EntryInView(int index) const = 0;
  virtual int EntryAt(int x, int y) const = 0;  // widget coordinates; kNoEntry where none is drawn
  virtual void SelectEntry(int index) = 0;
  virtual void ClearSelection() = 0;
  // Selects the entry and gives the list the keyboard focus.
  virtual void FocusEntry(int index) = 0;
  // Asks for the entry's activation, carried out once the caller has returned; false when refused.
  virtual bool ActivateEntry(int index) = 0;
};

// From now on `widget` answers every request for its accessible (gtk_widget_get_accessible) with a
// list named `accessible_name` that describes `host`, in place of the object its class would make. The
// host must stay valid until DetachListAccessible. Returns a reference the caller owns.
AtkObject* InstallListAccessible(GtkWidget* widget, ListAccessHost& host, const std::string& accessible_name);

// The list's entries may have changed (added, removed, recaptioned): read again before the next answer,
// and told, once the changes under way are over, to a reader that has seen them.
void ListEntriesChanged(AtkObject* list);

// The selection or the entry the keyboard acts on may have changed: read again and told once the
// changes under way are over.
void ListSelectionChanged(AtkObject* list);

// The host is going away: the list and its entries answer as defunct from now on.
void DetachListAccessible(AtkObject* list);

}  // namespace quorvel
