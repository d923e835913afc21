// What a request to close the main window means with each of the program's modal dialogs up, and
// with another window's close under way.
#include "browser/downloads/close_request.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(DecideCloseRequest, EveryRequestEndsTheProgramButOneThatMayStillAskAboutRunningDownloads) {
  const struct {
    OpenDialog open;
    Closing closing;
    CloseStep step;
  } cases[] = {
      // Nothing modal: the window's own close, which asks first only when downloads are running.
      {OpenDialog::kNone, Closing::kNothing, CloseStep::kCloseAsUsual},
      // The question a first request put up: a second one insists.
      {OpenDialog::kDownloadsQuestion, Closing::kNothing, CloseStep::kAnswerQuestionYes},
      // The question closing the downloads window put up: answering it would close that window
      // only. The main window's request ends the program all the same.
      {OpenDialog::kDownloadsWindowQuestion, Closing::kNothing, CloseStep::kDismissAndClose},
      // A save dialog (with asks queued behind it or not) and any other dialog: leave without a question.
      {OpenDialog::kSaveDialog, Closing::kNothing, CloseStep::kDismissAndClose},
      {OpenDialog::kOther, Closing::kNothing, CloseStep::kDismissAndClose},
      // The downloads window's close waits for its cancelled downloads: the request is not dropped,
      // the program ends once that wait is over.
      {OpenDialog::kNone, Closing::kDownloadsWindow, CloseStep::kDismissAndClose},
      {OpenDialog::kOther, Closing::kDownloadsWindow, CloseStep::kDismissAndClose},
      // The program already ending: once is enough, whatever is still on screen.
      {OpenDialog::kNone, Closing::kProgram, CloseStep::kNothing},
      {OpenDialog::kSaveDialog, Closing::kProgram, CloseStep::kNothing},
      {OpenDialog::kDownloadsQuestion, Closing::kProgram, CloseStep::kNothing},
      {OpenDialog::kDownloadsWindowQuestion, Closing::kProgram, CloseStep::kNothing},
      {OpenDialog::kOther, Closing::kProgram, CloseStep::kNothing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideCloseRequest(c.open, c.closing), c.step)
        << "dialog " << static_cast<int>(c.open) << ", closing " << static_cast<int>(c.closing);
  }
}

}  // namespace
}  // namespace quorvel
