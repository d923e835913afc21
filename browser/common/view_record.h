#pragma once

#include <cstddef>
#include <memory>

#include "browser/common/page_allowance.h"

typedef struct _WebKitWebView WebKitWebView;

namespace quorvel {

// The parts of a view, each a type of its own folder's; common knows only their names.
struct FailureState;     // errors/failure_view.cpp
struct PageState;        // pages/page_state.h
struct PageInput;        // input/page_input.cpp
struct PageBar;          // common/page_bar.cpp

// How a part ends. The part's own file gives it when it makes the part (NewPart): common never sees a
// part's type complete, and its library needs nothing from the folders above it.
template <class T>
struct PartEnd {
  void (*end)(T*) = nullptr;
  void operator()(T* part) const { end(part); }
};

template <class T>
using ViewPart = std::unique_ptr<T, PartEnd<T>>;

// Counts the parts that exist, for tests that show a view's parts end with its record.
void PartMade();
void PartEnded();

// Makes a part for a record; called where T is complete, and ended by T's destructor.
template <class T>
ViewPart<T> NewPart() {
  auto part = ViewPart<T>(new T(), PartEnd<T>{[](T* part) {
                            delete part;
                            PartEnded();
                          }});
  PartMade();
  return part;
}

// Everything the program keeps about one view, in one place: made when the view is made and ended once,
// when the engine lets the view go (its finalize), as a browser's own subclass of the engine's view
// would hold it. A part does on the view's "destroy" what must stop with the view (its timers, its place
// in a list); its memory goes only with the record, so no handler the engine still runs between the
// two can reach a part that is gone.
//
// The members end in the reverse of their order here, each before what it reads: the page watch first,
// then the failure pages it asks, then the bar above the page and the input, and the allowance last.
struct ViewRecord {
  ViewRecord();
  ~ViewRecord();
  ViewRecord(const ViewRecord&) = delete;
  ViewRecord& operator=(const ViewRecord&) = delete;

  PageAllowance allowance;  // view_allowance.h
  ViewPart<PageInput> input;
  ViewPart<PageBar> bar;
  ViewPart<FailureState> failure;
  ViewPart<PageState> page;
};

// Gives the view its record, once: a second call returns the same one.
ViewRecord& MakeViewRecord(WebKitWebView* view);

// The view's record; null for a view the program never made one for (or null).
ViewRecord* RecordOf(WebKitWebView* view);

// The view's record for a part to start in; null, with a critical logged, for a view made without
// its record (MakeViewRecord).
ViewRecord* RecordForPart(WebKitWebView* view);

// Starts the view's part in `slot` (a new T, where T is complete) and returns it; null for a view made
// without its record.
template <class T>
T* StartPart(WebKitWebView* view, ViewPart<T> ViewRecord::*slot) {
  ViewRecord* record = RecordForPart(view);
  if (!record) return nullptr;
  record->*slot = NewPart<T>();
  return (record->*slot).get();
}

// How many records, and parts of records, exist now, for tests that show a view's record ends with it,
// and every part with the record.
std::size_t LiveViewRecordsForTesting();
std::size_t LiveViewPartsForTesting();

}  // namespace quorvel
