// What a request to close the main window means with each of the program's modal dialogs up.
#include "browser/downloads/close_request.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(DecideCloseRequest, EveryRequestEndsTheProgramButOneThatMayStillAskAboutRunningDownloads) {
  const struct {
    OpenDialog open;
    bool ending;
    CloseStep step;
  } cases[] = {
      // Nothing modal: the window's own close, which asks first only when downloads are running.
      {OpenDialog::kNone, false, CloseStep::kCloseAsUsual},
      // The question a first request put up: a second one insists.
      {OpenDialog::kDownloadsQuestion, false, CloseStep::kAnswerQuestionYes},
      // A save dialog (with asks queued behind it or not) and any other dialog: leave without a question.
      {OpenDialog::kSaveDialog, false, CloseStep::kDismissAndClose},
      {OpenDialog::kOther, false, CloseStep::kDismissAndClose},
      // Already ending: once is enough, whatever is still on screen.
      {OpenDialog::kNone, true, CloseStep::kNothing},
      {OpenDialog::kSaveDialog, true, CloseStep::kNothing},
      {OpenDialog::kDownloadsQuestion, true, CloseStep::kNothing},
      {OpenDialog::kOther, true, CloseStep::kNothing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideCloseRequest(c.open, c.ending), c.step)
        << "dialog " << static_cast<int>(c.open) << ", ending " << c.ending;
  }
}

}  // namespace
}  // namespace quorvel
