/*
 * Picks how a page's next dialog is handled; silenced or leaving outranks the count, so even with
 * shown at 3 no window opens.
 */
#include "browser/pages/dialog_rule.h"

namespace quorvel {

DialogChoice DecideScriptDialog(const DialogHistory& history) {
  if (history.leaving || history.silenced) return DialogChoice::AnswerSilently;
  if (history.shown >= kDialogsBeforeSilenceChoice) return DialogChoice::ShowWithSilenceChoice;
  return DialogChoice::Show;
}

SilentAnswer AnswerWithoutUser(bool before_unload) { return {before_unload}; }

}  // namespace quorvel
