/*
 * Lists the hook widgets as plain pointers, holding no reference; the "destroy" handler connected
 * at registration takes each one out again.
 */
#include "browser/common/browser_views.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace quorvel {
namespace {

// Only touched on the window thread.
std::vector<GtkWidget*>& Registered() {
  static std::vector<GtkWidget*> widgets;
  return widgets;
}

void Forget(GtkWidget* widget, gpointer) { std::erase(Registered(), widget); }

}  // namespace

void RegisterBrowserView(GtkWidget* hook_widget) {
  if (!hook_widget) return;
  auto& widgets = Registered();
  // Registering twice would otherwise list the widget twice and connect Forget twice.
  if (std::find(widgets.begin(), widgets.end(), hook_widget) != widgets.end()) return;
  widgets.push_back(hook_widget);
  g_signal_connect(hook_widget, "destroy", G_CALLBACK(Forget), nullptr);
}

// This is the list itself, so registering or destroying a widget during a loop over it invalidates
// the iterators.
const std::vector<GtkWidget*>& BrowserViewHookWidgets() { return Registered(); }

}  // namespace quorvel
