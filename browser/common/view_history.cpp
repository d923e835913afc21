/*
 * Reads the step back from WebKit's history into a BackStep and leaves the decision to
 * BackLeadsToAPage. GoBackToAPage asks the same question first, so both agree.
 */
#include "browser/common/view_history.h"

#include "browser/common/back_step.h"

namespace quorvel {

bool CanGoBackToAPage(WebKitWebView* view) {
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view);
  WebKitBackForwardListItem* back = webkit_back_forward_list_get_back_item(history);
  BackStep step;
  step.exists = back != nullptr;
  if (step.exists) {
    const char* address = webkit_back_forward_list_item_get_uri(back);
    step.address = address ? address : "";
    // Index -1 is the item one step back; when -2 is null, nothing lies before it and it is the
    // oldest entry.
    step.first_of_list = webkit_back_forward_list_get_nth_item(history, -2) == nullptr;
  }
  return BackLeadsToAPage(step);
}

void GoBackToAPage(WebKitWebView* view) {
  if (CanGoBackToAPage(view)) webkit_web_view_go_back(view);
}

}  // namespace quorvel
