// What a screen reader is told when a site list changes: entries removed and added, the selected and
// the focused entry moving, in the order a reader should hear it.
#include "app/list_access_model.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorvel {
namespace {

// Turns a run of events into one line of text, so that a single string comparison checks kinds,
// indexes and order together. Each event ends in "; ", the last one too, and no events give an
// empty string.
std::string Show(const std::vector<ListAccessEvent>& events) {
  // Looked up by the numeric value of the event's kind, so the names must stand in the order of
  // its enumerators, and a new kind needs its name here.
  static const char* const names[] = {"removed",     "added",       "selected-off",
                                      "focused-off", "selected-on", "selection-changed",
                                      "focused-on",  "active"};
  std::ostringstream text;
  for (const auto& event : events) {
    text << names[static_cast<int>(event.kind)];
    // An event about the list as a whole, such as selection-changed, carries kNoEntry and is shown
    // without a number.
    if (event.index != kNoEntry) text << ' ' << event.index;
    text << "; ";
  }
  return text.str();
}

// Only the common beginning counts: from a, b, c to a, x, c the result is 1, although c stands at
// the same place in both lists.
TEST(KeptEntries, CountsTheEntriesUpToTheFirstCaptionThatDiffers) {
  using Captions = std::vector<std::string>;
  const struct {
    Captions before, after;
    int kept;
  } cases[] = {
      {{}, {}, 0},
      {{}, {"星辰站"}, 0},
      {{"星辰站", "风云网"}, {"星辰站", "风云网"}, 2},
      {{"星辰站", "风云网"}, {"星辰站", "风云网", "龙腾论坛"}, 2},
      {{"星辰站", "风云网", "龙腾论坛"}, {"星辰站"}, 1},
      {{"a", "b", "c"}, {"a", "x", "c"}, 1},
      {{"a", "b"}, {"b", "a"}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(KeptEntries(c.before, c.after), c.kept) << c.before.size();
}

// Removals come first, from the last entry down, so each index still fits a list from which the
// earlier removals were taken; additions then run upwards. With 1 of 3 entries kept, that gives
// removed 2, removed 1, added 1, added 2. The states an entry loses precede those gained, and a
// removed entry gets no selected-off or focused-off of its own.
TEST(ListAccessEvents, ReportWhatChangedInTheOrderAReaderHearsIt) {
  // {entries, selected, current, list focused}
  const struct {
    const char* what;
    ListAccessState before, after;
    // Passed in because the states hold a count and no captions: {3} to {3} means no change with 3
    // kept, but two replaced entries with 1 kept.
    int kept;
    std::string events;
  } cases[] = {
      {"nothing changed", {3, 1, 1, true}, {3, 1, 1, true}, 3, ""},
      {"filled from empty", {}, {3}, 0, "added 0; added 1; added 2; "},
      {"emptied: removed last first, the selection goes with its entry",
       {3, 2, 2, false},
       {},
       0,
       "removed 2; removed 1; removed 0; selection-changed; "},
      {"one appended", {2}, {3}, 2, "added 2; "},
      {"a caption changed in the middle: the rest is replaced",
       {3},
       {3},
       1,
       "removed 2; removed 1; added 1; added 2; "},
      {"arrow down in the focused list",
       {3, 0, 0, true},
       {3, 1, 1, true},
       3,
       "selected-off 0; focused-off 0; selected-on 1; selection-changed; focused-on 1; active 1; "},
      {"the same move while the list has no focus: no entry is focused",
       {3, 0, 0, false},
       {3, 1, 1, false},
       3,
       "selected-off 0; selected-on 1; selection-changed; "},
      {"the list takes the focus: its current entry becomes the active one",
       {3, 1, 1, false},
       {3, 1, 1, true},
       3,
       "focused-on 1; active 1; "},
      {"the list takes the focus with no entry current: nothing for the entries",
       {3, kNoEntry, kNoEntry, false},
       {3, kNoEntry, kNoEntry, true},
       3,
       ""},
      {"the list loses the focus", {3, 1, 1, true}, {3, 1, 1, false}, 3, "focused-off 1; "},
      {"the focus frame moves ahead of the selection (the list reports them one at a time)",
       {3, 0, 0, true},
       {3, 0, 2, true},
       3,
       "focused-off 0; focused-on 2; active 2; "},
      {"the selection catches up",
       {3, 0, 2, true},
       {3, 2, 2, true},
       3,
       "selected-off 0; selected-on 2; selection-changed; "},
      {"selection cleared",
       {3, 1, 1, false},
       {3, kNoEntry, 1, false},
       3,
       "selected-off 1; selection-changed; "},
      {"the selected, focused entry replaced by a new one at its place",
       {2, 1, 1, true},
       {2, 1, 1, true},
       1,
       "removed 1; added 1; selected-on 1; selection-changed; focused-on 1; active 1; "},
      {"the selected entry kept while a later one is replaced",
       {2, 0, 0, true},
       {2, 0, 0, true},
       1,
       "removed 1; added 1; "},
      {"a kept count past the shorter list is held to it",
       {3, 2, 2, false},
       {2, kNoEntry, kNoEntry, false},
       3,
       "removed 2; selection-changed; "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Show(ListAccessEvents(c.before, c.after, c.kept)), c.events) << c.what;
}

// The two states are independent: an entry can be focused without being selected. Asking for
// kNoEntry must yield neither state, even where the selected and current entries are kNoEntry too
// and a bare comparison would match.
TEST(StatesOfEntry, SelectedFollowsTheSelectionFocusedNeedsTheListFocused) {
  const struct {
    ListAccessState state;
    int index;
    EntryStates states;
  } cases[] = {
      {{3, 1, 1, true}, 1, {.selected = true, .focused = true}},
      {{3, 1, 1, false}, 1, {.selected = true, .focused = false}},
      {{3, 1, 1, true}, 0, {}},
      {{3, kNoEntry, 2, true}, 2, {.selected = false, .focused = true}},
      {{3, kNoEntry, kNoEntry, true}, kNoEntry, {}},
  };
  for (const auto& c : cases) {
    const EntryStates got = StatesOfEntry(c.state, c.index);
    EXPECT_EQ(got, c.states) << "entry " << c.index << ": got selected " << got.selected << ", focused "
                             << got.focused;
  }
}

}  // namespace
}  // namespace quorvel
