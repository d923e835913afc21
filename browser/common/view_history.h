#pragma once

#include <webkit2/webkit2.h>

namespace quorvel {

// Whether the view's step back leads to a page (back_step.h), read from the engine's history.
bool CanGoBackToAPage(WebKitWebView* view);

// Goes one step back when that leads to a page; does nothing otherwise.
void GoBackToAPage(WebKitWebView* view);

}  // namespace quorvel
