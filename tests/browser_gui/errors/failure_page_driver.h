#pragma once

#include <string>

#include "pane_window.h"

typedef struct _WebKitWebView WebKitWebView;

namespace quorvel::testing {

WebKitWebView* PageOf(PaneWindow& window);

// Gives the page the keyboard with nothing in it focused, by a click on the page's margin. The click
// is waited for as the page sees it: the engine may hand the page a key before a click that came first.
void FocusPage(PaneWindow& window);

// The certificate warning's title, and whether it shows its details (the problems of a self-signed
// certificate).
inline constexpr char kWarningTitle[] = "This site's security certificate is not trusted";
bool WarningRevealed(WebKitWebView* view);

// The certificate warning takes no press in the first second after it, or its way past, shows.
void LetThePressDelayPass();

// Tabs from the page's start to the button `id` and presses Enter on it.
void PressWithKeyboard(PaneWindow& window, const std::string& id);

// Once the press delay has passed, presses the warning's "Advanced" from the keyboard and waits for its
// details to show.
void RevealWarningDetails(PaneWindow& window);

}  // namespace quorvel::testing
