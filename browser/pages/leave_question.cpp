#include "browser/pages/leave_question.h"

#include <webkit2/webkit2.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>

#include "browser/common/main_context_wait.h"
#include "browser/pages/page_state.h"
#include "browser/pages/script_dialogs.h"

namespace quorvel {
namespace {

// The wx name of the question, by which tests find it.
constexpr char kQuestionName[] = "quorvel-leave-question";

LeaveInquiry* current = nullptr;
wxDialog* shown_question = nullptr;

// "Leave" is the default, as the user asked to close; Escape stays.
bool UserLeaves(wxWindow* parent) {
  wxDialog question(parent, wxID_ANY, _("Leave this page?"), wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE, kQuestionName);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* text =
      new wxStaticText(&question, wxID_ANY,
                       _("A page asks you to confirm that you want to leave it. Changes you made on it "
                         "may not be saved."));
  text->Wrap(question.FromDIP(420));
  sizer->Add(text, wxSizerFlags().Border(wxALL, question.FromDIP(12)));
  auto* buttons = new wxStdDialogButtonSizer();
  auto* leave = new wxButton(&question, wxID_OK, _("Leave"));
  buttons->AddButton(leave);
  buttons->AddButton(new wxButton(&question, wxID_CANCEL, _("Stay")));
  buttons->Realize();
  sizer->Add(buttons, wxSizerFlags().Right().Border(wxALL, question.FromDIP(12)));
  question.SetSizerAndFit(sizer);
  leave->SetDefault();
  leave->SetFocus();
  question.SetEscapeId(wxID_CANCEL);
  question.CentreOnParent();
  shown_question = &question;
  const bool leaves = question.ShowModal() == wxID_OK;
  shown_question = nullptr;
  return leaves;
}

}  // namespace

void NotePageLeaves(PageState& page) {
  if (page.inquiry) page.inquiry->answers[&page] = PageLeaveAnswer::Leaves;
}

void NotePageAsks(PageState& page, WebKitScriptDialog* question) {
  if (!page.inquiry) return;
  page.inquiry->answers[&page] = PageLeaveAnswer::Asks;
  page.inquiry->questions.push_back(webkit_script_dialog_ref(question));
}

void NotePageGone(PageState& page) {
  if (page.inquiry) page.inquiry->answers.erase(&page);
  page.inquiry = nullptr;
}

bool PagesAllowClose(wxWindow* parent, bool may_refuse) {
  if (!may_refuse) return true;
  // A close asked for again while the pages are being asked waits for their answers (this close goes
  // on meanwhile); asked again while the user is, it is the user's answer: leave.
  if (current) {
    if (shown_question) shown_question->EndModal(wxID_OK);
    return false;
  }
  LeaveInquiry inquiry;
  current = &inquiry;
  struct Done {
    ~Done() { current = nullptr; }
  } done;
  const wxWeakRef<wxWindow> window(parent);
  // Copied: a view may go while the main context runs.
  const std::vector<PageState*> pages = WatchedPages();
  for (PageState* page : pages) {
    if (!page->had_page) continue;
    page->inquiry = &inquiry;
    inquiry.answers[page] = PageLeaveAnswer::NoAnswer;
  }
  for (auto& [page, answer] : inquiry.answers) webkit_web_view_try_close(page->view);
  RunMainContextUntil(
      [&] {
        return std::none_of(inquiry.answers.begin(), inquiry.answers.end(),
                            [](const auto& entry) { return entry.second == PageLeaveAnswer::NoAnswer; });
      },
      kLeaveAnswerWaitMs);
  std::vector<PageLeaveAnswer> answers;
  for (auto& [page, answer] : inquiry.answers) {
    answers.push_back(answer);
    page->inquiry = nullptr;
  }
  // The window may have gone meanwhile (a close that could not be refused): then nobody is asked.
  const bool leave = DecideLeave(answers, may_refuse) == LeaveStep::Close || !window || UserLeaves(window);
  for (WebKitScriptDialog* question : inquiry.questions) AnswerAndRelease(question, leave);
  return leave;
}

}  // namespace quorvel
