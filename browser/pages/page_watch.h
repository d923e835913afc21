#pragma once

#include <functional>

class wxWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace quorvel {

// Keeps a view usable whatever its page does (a script that never returns, dialogs without end, a
// process that crashes or outgrows its memory):
// - its script dialogs are the program's own and hold nothing but the page (script_dialogs.h);
// - a page that does not answer while the user looks at it gets a bar above it offering to stop it
//   (stop_bar.h); stopped, crashed or ended for its memory, the view shows the program's page saying
//   so (ShowEndedPage), with Retry;
// - a load the user asks for (LoadForUser) goes ahead of the old page: its dialogs are dismissed, and
//   a process that does not answer or never starts the load is ended and the load asked for again
//   (DecideRescue).
// `page_host` is the window the view fills; the bar goes into its parent, above it, and the dialogs
// belong to its top-level window. Every view of the program is watched (PrepareBrowserView).
void WatchPage(WebKitWebView* view, wxWindow* page_host);

// Runs `load`, a load of the user's in a watched view, and runs it again should the old page's process
// have to be ended for it. The program's own page, when one is still on its way to the engine (the
// page saying the process ended, shown just before), commits first: `load` runs once it has.
void LoadForUser(WebKitWebView* view, std::function<void()> load);

// The user closes the view's window: its page's dialogs are dismissed, and a process that does not
// answer is ended rather than left running.
void LeavePageOfClosingWindow(WebKitWebView* view);

}  // namespace quorvel
