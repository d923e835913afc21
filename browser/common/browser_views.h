#pragma once

#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace quorvel {

// Every browser view the program shows (the pane and its new windows), for the application-wide hook:
// each is known by the widget its page lies strictly below. A widget leaves the list when it is
// destroyed.
void RegisterBrowserView(GtkWidget* hook_widget);
const std::vector<GtkWidget*>& BrowserViewHookWidgets();

}  // namespace quorvel
