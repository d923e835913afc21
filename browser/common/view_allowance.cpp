/*
 * Ties a web view's signals and user actions to the allowance in its record. The load handler and
 * the Note functions all look it up through AllowanceOf at the moment of the event, and do nothing
 * when the view has no record.
 */
#include "browser/common/view_allowance.h"

#include <webkit2/webkit2.h>

#include "browser/common/view_record.h"

namespace quorvel {
namespace {

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Only the commit puts a new page in place; until then the old page is still there and keeps its
  // action.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (PageAllowance* allowance = AllowanceOf(view)) allowance->PageReplaced();
}

}  // namespace

PageAllowance* AllowanceOf(WebKitWebView* view) {
  ViewRecord* record = RecordOf(view);
  return record ? &record->allowance : nullptr;
}

// GLib counts microseconds, the allowance milliseconds. Times passed to the Take methods must come
// from this clock too, or an action's age comes out wrong.
std::int64_t AllowanceClockMs() { return g_get_monotonic_time() / 1000; }

void FollowPagesForAllowance(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
}

void NoteUserAction(WebKitWebView* view) {
  if (PageAllowance* allowance = AllowanceOf(view)) allowance->UserActed(AllowanceClockMs());
}

void NotePageChosen(WebKitWebView* view) {
  if (PageAllowance* allowance = AllowanceOf(view)) allowance->PageChosen();
}

void NoteUserNavigated(WebKitWebView* view) {
  if (PageAllowance* allowance = AllowanceOf(view)) allowance->UserNavigated();
}

}  // namespace quorvel
