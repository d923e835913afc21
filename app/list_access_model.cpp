#include "app/list_access_model.h"

#include <algorithm>

namespace quorvel {
namespace {

using Kind = ListAccessEvent::Kind;

int FocusedEntry(const ListAccessState& state) { return state.list_focused ? state.current : kNoEntry; }

// One state (selected or focused) moving from entry `was` to entry `is`. Entries from `kept` on were
// replaced: an old one there is gone (nothing to switch off), a new one there is new (switched on).
struct StateMove {
  bool off = false;
  bool on = false;
};

StateMove MoveState(int was, int is, int kept) {
  const bool was_kept = was != kNoEntry && was < kept;
  const bool same_entry = was_kept && was == is;
  return {.off = was_kept && !same_entry, .on = is != kNoEntry && !same_entry};
}

}  // namespace

EntryStates StatesOfEntry(const ListAccessState& state, int index) {
  return {.selected = index != kNoEntry && index == state.selected,
          .focused = index != kNoEntry && index == FocusedEntry(state)};
}

int KeptEntries(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  return static_cast<int>(std::mismatch(before.begin(), before.end(), after.begin(), after.end()).first -
                          before.begin());
}

std::vector<ListAccessEvent> ListAccessEvents(const ListAccessState& before, const ListAccessState& after,
                                              int kept) {
  kept = std::clamp(kept, 0, std::min(before.entries, after.entries));
  std::vector<ListAccessEvent> events;
  for (int i = before.entries - 1; i >= kept; --i) events.push_back({Kind::EntryRemoved, i});
  for (int i = kept; i < after.entries; ++i) events.push_back({Kind::EntryAdded, i});

  const StateMove selection = MoveState(before.selected, after.selected, kept);
  const StateMove focus = MoveState(FocusedEntry(before), FocusedEntry(after), kept);
  // A selected entry that was removed takes the selection with it, with no state change of its own.
  const bool selection_removed = before.selected != kNoEntry && before.selected >= kept;

  if (selection.off) events.push_back({Kind::SelectedOff, before.selected});
  if (focus.off) events.push_back({Kind::FocusedOff, FocusedEntry(before)});
  // The new entry is selected before it takes the focus, so whoever announces the focus hears that it
  // is selected.
  if (selection.on) events.push_back({Kind::SelectedOn, after.selected});
  if (selection.off || selection.on || selection_removed) events.push_back({Kind::SelectionChanged});
  if (focus.on) {
    events.push_back({Kind::FocusedOn, FocusedEntry(after)});
    events.push_back({Kind::ActiveEntryChanged, FocusedEntry(after)});
  }
  return events;
}

}  // namespace quorvel
