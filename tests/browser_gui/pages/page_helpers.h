#pragma once

#include <sys/types.h>

#include <string>

class wxWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace quorvel::testing {

class PaneWindow;

WebKitWebView* PaneView(PaneWindow& window);

// The program's script dialog on screen (the newest), or null.
wxWindow* ShownScriptDialog();
// The text of its message, as it is shown.
std::string DialogMessage(wxWindow* dialog);

// The page process burning a core (more than a third of it over a short look, on a busy machine),
// or 0. The looping page is known this way: it is the one the test made busy.
pid_t BusyPageProcess();
// Whether the process has ended (gone, or a zombie waiting for its parent).
bool ProcessEnded(pid_t pid);

// The stop bar of the window holding `inside`, when it is shown; null otherwise.
wxWindow* ShownStopBar(wxWindow& inside);

}  // namespace quorvel::testing
