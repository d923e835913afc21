#include "browser/downloads/close_request.h"

namespace quorvel {

CloseStep DecideCloseRequest(OpenDialog open, bool ending) {
  if (ending) return CloseStep::kNothing;
  switch (open) {
    case OpenDialog::kNone:
      return CloseStep::kCloseAsUsual;
    case OpenDialog::kDownloadsQuestion:
      return CloseStep::kAnswerQuestionYes;
    case OpenDialog::kSaveDialog:
    case OpenDialog::kOther:
      return CloseStep::kDismissAndClose;
  }
  return CloseStep::kCloseAsUsual;
}

}  // namespace quorvel
