#include "app/compact_tabs.h"

#include <gtk/gtk.h>
#include <wx/notebook.h>

namespace quorvel {

void UseCompactTabs(wxNotebook* tabs) {
  GtkWidget* notebook = static_cast<GtkWidget*>(tabs->GetHandle());
  if (notebook == nullptr) return;
  // The tabs are style nodes inside the notebook, which a provider on the notebook's own context
  // does not reach: the rule goes to the screen, aimed at this notebook by a class of its own.
  gtk_style_context_add_class(gtk_widget_get_style_context(notebook), "quorvel-site-tabs");
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, "notebook.quorvel-site-tabs tab { padding: 3px 3px; min-width: 0; margin: 0; border-width: 0; }"
                                  "notebook.quorvel-site-tabs header, notebook.quorvel-site-tabs tabs { margin: 0; padding: 0; }",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(notebook), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  // Both captions fit side by side now; scroll arrows would only take their room.
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), FALSE);
}

}  // namespace quorvel
