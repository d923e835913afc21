#pragma once

#include <string>
#include <vector>

// What a screen reader is told about a site list: how many entries it has, which one is selected and
// which one has the keyboard's focus, and what changed between two looks at the list. Plain data: the
// accessibility layer (list_accessible) replays the changes as the toolkit's signals.
namespace quorvel {

inline constexpr int kNoEntry = -1;

struct ListAccessState {
  int entries = 0;
  int selected = kNoEntry;
  int current = kNoEntry;     // the entry the keyboard acts on (drawn with the focus frame)
  bool list_focused = false;  // whether the list itself has the keyboard focus

  friend bool operator==(const ListAccessState&, const ListAccessState&) = default;
};

struct ListAccessEvent {
  enum class Kind {
    EntryRemoved,        // index: the entry's place before the change
    EntryAdded,          // index: the entry's place after it
    SelectedOff,         // the entry lost the selected state
    FocusedOff,          // the entry lost the focused state
    SelectedOn,          // the entry gained the selected state
    SelectionChanged,    // the list's selection changed (index: kNoEntry)
    FocusedOn,           // the entry gained the focused state
    ActiveEntryChanged,  // the entry the focus is on inside the list
  };
  Kind kind;
  int index = kNoEntry;

  friend bool operator==(const ListAccessEvent&, const ListAccessEvent&) = default;
};

// The states an entry has besides the fixed ones (selectable, focusable, enabled, visible).
struct EntryStates {
  bool selected = false;
  bool focused = false;
  friend bool operator==(const EntryStates&, const EntryStates&) = default;
};

EntryStates StatesOfEntry(const ListAccessState& state, int index);

// How many entries at the start are still the same entries: those up to the first caption that differs.
int KeptEntries(const std::vector<std::string>& before, const std::vector<std::string>& after);

// The changes from `before` to `after`, in the order a reader should hear of them, where the first
// `kept` entries are the same entries (KeptEntries; all of them when the captions were not read again).
// The rest of the old entries are removed (last first, so every index is still right when it is sent)
// and the new ones added. An entry that keeps its place and its states sends nothing; one that was
// removed sends no state change of its own.
std::vector<ListAccessEvent> ListAccessEvents(const ListAccessState& before, const ListAccessState& after,
                                              int kept);

}  // namespace quorvel
