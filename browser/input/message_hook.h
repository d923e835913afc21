#pragma once

#include <functional>

typedef union _GdkEvent GdkEvent;
typedef struct _GtkWidget GtkWidget;
class wxAppTraits;

namespace quorvel {

// The application-wide hook: called for every event the main loop takes from the queue,
// before it is dispatched. Setting `handled` drops the event.
using AppMessageHook = std::function<void(GdkEvent* message, bool& handled)>;

// Installs the hook, replacing any hook set before. It stays in place across yields.
void InstallAppMessageHook(AppMessageHook hook);

// Traits for the application object whose event loops put the hook back after every yield
// (the toolkit swaps the GDK event handler while it yields).
wxAppTraits* CreateAppTraitsKeepingHook();

// Whether the event is the desktop's request to close `toplevel` (its close box, WM_DELETE_WINDOW).
bool IsCloseRequestFor(const GdkEvent* event, GtkWidget* toplevel);

// Whether the event is a right-button press or release aimed at a widget strictly below `pane`.
bool IsRightButtonInside(const GdkEvent* event, GtkWidget* pane);

// Whether the event is a right-button press or release on the page of any browser view the program
// shows: the pane or one of its new windows (common/browser_views.h).
bool IsRightButtonInBrowserView(const GdkEvent* event);

}  // namespace quorvel
