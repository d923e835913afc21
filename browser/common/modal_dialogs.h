#pragma once

namespace quorvel {

// Whether a modal dialog of the program is on screen: one of the toolkit's (the save dialog, a message
// box) or one GTK runs itself (the save dialog's question before it replaces a file).
bool ModalDialogOpen();

// Ends every modal dialog on screen as the user would by closing it: each returns "cancel" to the
// code that waits in it. They go once that code regains control, when the event being handled is done.
void DismissModalDialogs();

}  // namespace quorvel
