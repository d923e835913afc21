#pragma once

#include <functional>

namespace quorvel {

// Whether a modal dialog of the program is on screen: one of the toolkit's (the save dialog, a message
// box) or one GTK runs itself (the save dialog's question before it replaces a file).
bool ModalDialogOpen();

// Whether the code running now is the main loop's own: no modal dialog is up, and no dialog's loop or
// other loop nested in the main one runs. A window deleted while code waits in a dialog over it, or in
// a loop inside one of its events, would be deleted under that code.
bool InMainLoopOnly();

// Runs `then` once InMainLoopOnly holds: at once when it does, else from the main loop, looked at
// every 50 ms.
void WhenBackInMainLoop(std::function<void()> then);

// Ends every modal dialog on screen as the user would by closing it: each returns "cancel" to the
// code that waits in it. They go once that code regains control, when the event being handled is done.
void DismissModalDialogs();

}  // namespace quorvel
