#pragma once

namespace quorvel {

// A page may ask the user this many things in a row (alert, confirm, prompt) before each further
// question offers to silence the page, as desktop browsers do.
constexpr unsigned kDialogsBeforeSilenceChoice = 3;

// Script dialogs of one page, since it was committed.
struct DialogHistory {
  unsigned shown = 0;     // dialogs shown to the user
  bool silenced = false;  // the user chose that the page shows no more
  bool leaving = false;   // the user asked for another page, or closes the window
};

enum class DialogChoice {
  Show,                   // the program's dialog
  ShowWithSilenceChoice,  // the same, with the choice to silence the page
  AnswerSilently,         // answered at once, as if dismissed
};
DialogChoice DecideScriptDialog(const DialogHistory& history);

// The answer given without the user: an alert dismissed, a confirm and a prompt cancelled. A question
// before leaving is answered "leave": a page must not keep the user by the dialogs it is denied.
struct SilentAnswer {
  bool confirmed;
};
SilentAnswer AnswerWithoutUser(bool before_unload);

}  // namespace quorvel
