#pragma once

namespace quorvel {

// The program's modal dialog on screen when the desktop asks for the main window to close (its close
// box, the window manager's WM_DELETE_WINDOW). While any modal dialog is up the toolkit passes such a
// request over without a word, so the program decides itself what it means.
enum class OpenDialog {
  kNone,
  kSaveDialog,  // asking where to save a download (more asks may be queued behind it)
  // Asking whether to cancel the running downloads, because of an earlier close of the main window.
  kDownloadsQuestion,
  // The same question, asked because the downloads window is closing: it is not the main window's.
  kDownloadsWindowQuestion,
  kOther,  // any other modal dialog: an error box, the save dialog's question before it replaces a file
};

// What is already closing when the request comes.
enum class Closing {
  kNothing,
  // The downloads window, its downloads being cancelled: the program waits a few seconds for the
  // engine to confirm that they stopped. That close is not the program's end.
  kDownloadsWindow,
  // The program: its end was chosen and is under way.
  kProgram,
};

enum class CloseStep {
  // Nothing holds the window: it closes the usual way, asking first when downloads are running.
  kCloseAsUsual,
  // The request repeats the one that put the question up: the user insists, which is the question's
  // "yes": the downloads are cancelled and the program ends.
  kAnswerQuestionYes,
  // The user chose to leave rather than answer, or to leave as well as close another window: every
  // dialog goes, the asks queued behind it are dropped, running downloads are cancelled without a
  // further question, and once whatever was under way has returned the program ends. A question here
  // would be one more dialog between the user and the way out, the very thing a page that keeps
  // asking for downloads would exploit.
  kDismissAndClose,
  // The program is already ending: nothing more to do.
  kNothing,
};

CloseStep DecideCloseRequest(OpenDialog open, Closing closing);

}  // namespace quorvel
