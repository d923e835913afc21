#include "browser/common/view_allowance.h"

#include <webkit2/webkit2.h>

namespace quorvel {
namespace {

constexpr char kAllowanceKey[] = "quorvel-page-allowance";

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) AllowanceOf(view).PageReplaced();
}

}  // namespace

PageAllowance& AllowanceOf(WebKitWebView* view) {
  auto* allowance = static_cast<PageAllowance*>(g_object_get_data(G_OBJECT(view), kAllowanceKey));
  if (!allowance) {
    allowance = new PageAllowance();
    g_object_set_data_full(G_OBJECT(view), kAllowanceKey, allowance,
                           [](gpointer data) { delete static_cast<PageAllowance*>(data); });
  }
  return *allowance;
}

std::int64_t AllowanceClockMs() { return g_get_monotonic_time() / 1000; }

void FollowPagesForAllowance(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
}

void NoteUserAction(WebKitWebView* view) { AllowanceOf(view).UserActed(AllowanceClockMs()); }

void NotePageChosen(WebKitWebView* view) { AllowanceOf(view).PageChosen(); }

}  // namespace quorvel
