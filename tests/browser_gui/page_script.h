#pragma once

#include <wx/gdicmn.h>

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace quorvel::testing {

// Runs a script in the view's page and returns its result as text ("" when it failed or the time ran
// out, which also fails the test), running the main loop meanwhile.
std::string Evaluate(WebKitWebView* view, const std::string& script, int timeout_ms = 10000);

// The page's title as the engine reports it.
std::string TitleOf(WebKitWebView* view);
bool WaitForTitleOf(WebKitWebView* view, const std::string& title, int timeout_ms = 10000);

// The text of the page element with the given id; "no ID" when the page has none.
std::string ElementText(WebKitWebView* view, const std::string& id);

// The screen position of the centre of the page element with the given id.
wxPoint ElementCentreOnScreen(WebKitWebView* view, const std::string& id);
// A real left click on that element.
bool ClickElement(WebKitWebView* view, const std::string& id);

}  // namespace quorvel::testing
