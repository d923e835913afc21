#include "page_script.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>

#include "pane_window.h"
#include "run_until.h"

namespace quorvel::testing {

std::string Evaluate(WebKitWebView* view, const std::string& script, int timeout_ms) {
  struct Result {
    bool done = false;
    std::string text;
  };
  // Shared with the callback, which may come after the limit (a page process that hangs answers
  // late or never): it then writes into its own copy, not into a frame that is gone.
  auto result = std::make_shared<Result>();
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        std::unique_ptr<std::shared_ptr<Result>> out(static_cast<std::shared_ptr<Result>*>(data));
        if (JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, nullptr)) {
          char* text = jsc_value_to_string(value);
          (*out)->text = text ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        (*out)->done = true;
      },
      new std::shared_ptr<Result>(result));
  if (!RunUntil([&] { return result->done; }, timeout_ms)) {
    ADD_FAILURE() << "the page did not answer the script within " << timeout_ms << " ms: " << script;
    return {};
  }
  return result->text;
}

std::string TitleOf(WebKitWebView* view) {
  const char* title = webkit_web_view_get_title(view);
  return title ? title : "";
}

bool WaitForTitleOf(WebKitWebView* view, const std::string& title, int timeout_ms) {
  return RunUntil([&] { return TitleOf(view) == title; }, timeout_ms);
}

wxPoint ElementCentreOnScreen(WebKitWebView* view, const std::string& id) {
  // A page's title can arrive before the rest of its document is parsed: the element is waited for.
  int x = -1, y = -1;
  RunUntil([&] {
    const std::string box = Evaluate(view, "(function () { var e = document.getElementById('" + id +
                                               "'); if (!e) return ''; var r = e.getBoundingClientRect(); "
                                               "return Math.round(r.left + r.width / 2) + ' ' + "
                                               "Math.round(r.top + r.height / 2); })()");
    return std::sscanf(box.c_str(), "%d %d", &x, &y) == 2;
  });
  // Page pixels are the view's pixels at zoom level 1, which these tests keep.
  gint origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view)), &origin_x, &origin_y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view), &allocation);
  // The view's own window may be its parent's (no window of its own): add its place within it.
  if (!gtk_widget_get_has_window(GTK_WIDGET(view))) {
    origin_x += allocation.x;
    origin_y += allocation.y;
  }
  return {origin_x + x, origin_y + y};
}

bool ClickElement(WebKitWebView* view, const std::string& id) {
  return MoveMouseTo(ElementCentreOnScreen(view, id)) && Xdotool("click 1");
}

std::string ElementText(WebKitWebView* view, const std::string& id) {
  return Evaluate(view,
                  "(document.getElementById('" + id + "') || {textContent: 'no " + id + "'}).textContent");
}

}  // namespace quorvel::testing
