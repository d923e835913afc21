/*
 * Drives the program's failure pages with real mouse and keyboard input, and reads the page by
 * script to learn when that input took effect. A press goes from a focusing click through Tab to
 * Enter. A failed ASSERT ends only the helper it is in, not its caller.
 */
#include "tests/browser_gui/errors/failure_page_driver.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <wx/webview.h>

#include "page_script.h"
#include "run_until.h"

namespace quorvel::testing {

WebKitWebView* PageOf(PaneWindow& window) { return WEBKIT_WEB_VIEW(window.View().GetNativeBackend()); }

void FocusPage(PaneWindow& window) {
  WebKitWebView* view = PageOf(window);
  // Resets the flag so that a click from an earlier call cannot count; the returned 1 shows the
  // script ran.
  ASSERT_EQ(
      Evaluate(view,
               "window.clicked = false; addEventListener('mouseup', () => { clicked = true; }, true); 1"),
      "1");
  ASSERT_TRUE(MoveMouseTo(ScreenPoint(window.View(), wxPoint(4, 4))));
  ASSERT_TRUE(Xdotool("click 1"));
  ASSERT_TRUE(RunUntil([&] {
    return gtk_widget_is_focus(GTK_WIDGET(view)) && Evaluate(view, "String(window.clicked)") == "true";
  })) << "the page never had the click (keyboard focus: "
      << gtk_widget_is_focus(GTK_WIDGET(view)) << ", click seen: " << Evaluate(view, "String(window.clicked)")
      << ")";
}

bool WarningRevealed(WebKitWebView* view) {
  return ElementText(view, "problems") == "It was issued by an unknown party or by the site itself.";
}

// The condition is never true, so the main loop runs for the whole 1100 ms, just past the
// one-second delay.
void LetThePressDelayPass() { RunUntil([] { return false; }, 1100); }

void PressWithKeyboard(PaneWindow& window, const std::string& id) {
  WebKitWebView* view = PageOf(window);
  FocusPage(window);
  for (int tabs = 0; tabs < 6 && Evaluate(view, "document.activeElement.id") != id; ++tabs) {
    const std::string before = Evaluate(view, "document.activeElement.id");
    ASSERT_TRUE(Xdotool("key Tab"));
    // Without this wait the loop could read the old focus and tab past the button.
    ASSERT_TRUE(RunUntil([&] { return Evaluate(view, "document.activeElement.id") != before; }))
        << "Tab did not move the focus from '" << before << "'";
  }
  ASSERT_EQ(Evaluate(view, "document.activeElement.id"), id) << "Tab did not reach " << id;
  ASSERT_TRUE(Xdotool("key Return"));
}

void RevealWarningDetails(PaneWindow& window) {
  LetThePressDelayPass();
  PressWithKeyboard(window, "advanced");
  ASSERT_TRUE(RunUntil([&] { return WarningRevealed(PageOf(window)); })) << "Advanced did not show the details";
}

}  // namespace quorvel::testing
