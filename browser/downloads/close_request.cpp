#include "browser/downloads/close_request.h"

namespace quorvel {

CloseStep DecideCloseRequest(OpenDialog open, Closing closing) {
  if (closing == Closing::kProgram) return CloseStep::kNothing;
  switch (open) {
    case OpenDialog::kNone:
      // Another window's close is no answer to this one: the program ends once it is over.
      return closing == Closing::kNothing ? CloseStep::kCloseAsUsual : CloseStep::kDismissAndClose;
    case OpenDialog::kDownloadsQuestion:
      return CloseStep::kAnswerQuestionYes;
    case OpenDialog::kDownloadsWindowQuestion:
    case OpenDialog::kSaveDialog:
    case OpenDialog::kOther:
      return CloseStep::kDismissAndClose;
  }
  return CloseStep::kCloseAsUsual;
}

}  // namespace quorvel
