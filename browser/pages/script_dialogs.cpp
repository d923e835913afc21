/*
 * Puts a page's script dialogs in windows of the program and carries the answers back to the
 * engine. OnScriptDialog routes each one: a leave question during the program's close goes to the
 * inquiry, a page that is leaving or silenced is answered on the spot, and otherwise a
 * ScriptDialogWindow opens and joins the page's open_dialogs. Buttons, Escape, the close box and
 * Dismiss all meet in Answer, which updates the PageState and hands the dialog to
 * AnswerAndRelease. A window deleted before that answers from its destructor.
 */
#include "browser/pages/script_dialogs.h"

#include <webkit2/webkit2.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "browser/common/host_display.h"
#include "browser/common/outside_text.h"
#include "browser/pages/leave_question.h"
#include "browser/pages/page_state.h"

namespace quorvel {
namespace {

// The wx name of the dialogs, by which tests and tools find them among the top-level windows.
constexpr char kDialogName[] = "quorvel-script-dialog";
constexpr int kMessageWidth = 420;

wxString PageHost(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return wxString::FromUTF8(HostForDisplay(AddressHost(uri ? uri : "")));
}

wxString TitleFor(WebKitScriptDialogType type, WebKitWebView* view) {
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return _("Leave this page?");
  // TRANSLATORS: the title of a page's alert, confirm or prompt; %s is the site's host name.
  return wxString::Format(_("The page at %s says"), PageHost(view));
}

wxString MessageFor(WebKitScriptDialog* dialog) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    return _(
        "This page asks you to confirm that you want to leave it. Changes you made on it may not be saved.");
  return OutsideLabel(webkit_script_dialog_get_message(dialog));
}

}  // namespace

// Consumes one reference, so the caller must hold one and not use the dialog afterwards. The
// confirmed flag exists only for the two confirm types; for an alert or a prompt `confirmed` is
// ignored.
void AnswerAndRelease(WebKitScriptDialog* dialog, bool confirmed) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
}

// Its own reference keeps the dialog open after OnScriptDialog returns. The window is modeless, so
// the main loop runs on and a new load can dismiss it.
ScriptDialogWindow::ScriptDialogWindow(wxWindow* parent, PageState& page, WebKitScriptDialog* dialog,
                                       bool offer_silence)
    : wxDialog(parent, wxID_ANY, TitleFor(webkit_script_dialog_get_dialog_type(dialog), page.view),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, kDialogName),
      page_(&page),
      dialog_(webkit_script_dialog_ref(dialog)) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* message = new wxStaticText(this, wxID_ANY, MessageFor(dialog));
  message->Wrap(FromDIP(kMessageWidth));
  sizer->Add(message, wxSizerFlags().Border(wxALL, FromDIP(12)));
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    // wxTE_PROCESS_ENTER sends Enter to the field's handler instead of the default button.
    text_ = new wxTextCtrl(this, wxID_ANY,
                           wxString::FromUTF8(webkit_script_dialog_prompt_get_default_text(dialog)),
                           wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    text_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Answer(true); });
    sizer->Add(text_, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, FromDIP(12)));
  }
  if (offer_silence) {
    silence_ = new wxCheckBox(this, wxID_ANY, _("Don't let this page show more dialogs"));
    sizer->Add(silence_, wxSizerFlags().Border(wxALL, FromDIP(12)));
  }
  auto* buttons = new wxStdDialogButtonSizer();
  wxButton* ok = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    ok = new wxButton(this, wxID_OK, _("Leave"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Stay")));
  } else {
    ok = new wxButton(this, wxID_OK);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT) buttons->AddButton(new wxButton(this, wxID_CANCEL));
  }
  buttons->AddButton(ok);
  buttons->Realize();
  sizer->Add(buttons, wxSizerFlags().Right().Border(wxALL, FromDIP(12)));
  SetSizerAndFit(sizer);
  ok->SetDefault();
  // An alert has no Cancel button, so Escape has to press OK there.
  SetEscapeId(type == WEBKIT_SCRIPT_DIALOG_ALERT ? wxID_OK : wxID_CANCEL);

  // OK and Cancel are not skipped: wxDialog's own handling of them would otherwise run on a window
  // Answer has already given up.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    if (event.GetId() == wxID_OK || event.GetId() == wxID_CANCEL)
      Answer(event.GetId() == wxID_OK);
    else
      event.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Answer(false); });

  CentreOnParent();
  Show();
  Raise();
  if (text_) {
    text_->SetFocus();
    text_->SelectAll();
  } else {
    ok->SetFocus();
  }
}

// After Answer both pointers are null and nothing is left to do here; otherwise the page's list
// must lose this window before its memory goes.
ScriptDialogWindow::~ScriptDialogWindow() {
  // Gone with its parent window, unanswered.
  if (dialog_) AnswerAndRelease(dialog_, false);
  if (page_) std::erase(page_->open_dialogs, this);
}

void ScriptDialogWindow::Answer(bool ok) {
  if (!dialog_) return;
  // Emptied first, so a second event before the window is deleted finds nothing to answer. Destroy
  // puts the deletion of a top-level window off until later.
  WebKitScriptDialog* dialog = std::exchange(dialog_, nullptr);
  if (page_) {
    std::erase(page_->open_dialogs, this);
    // The tick counts whichever way the dialog is answered, Cancel and Dismiss included.
    if (silence_ && silence_->IsChecked()) page_->dialogs.silenced = true;
  }
  // The deferred destructor may run after the PageState has gone, so it must not find it here.
  page_ = nullptr;
  // The text has to be set before AnswerAndRelease closes the dialog; a cancelled prompt gets
  // none.
  if (ok && text_) webkit_script_dialog_prompt_set_text(dialog, text_->GetValue().utf8_str());
  AnswerAndRelease(dialog, ok);
  Destroy();
}

void ScriptDialogWindow::Dismiss() { Answer(false); }

int OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, PageState* page) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  // The program's close asks the page; the user is asked once for all pages (PagesAllowClose).
  if (page->inquiry && type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    NotePageAsks(*page, dialog);
    return TRUE;
  }
  switch (DecideScriptDialog(page->dialogs)) {
    case DialogChoice::AnswerSilently: {
      // Answered within the handler: the engine finishes the dialog when it returns.
      const SilentAnswer answer = AnswerWithoutUser(type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM);
      // No reference was taken on this path, so AnswerAndRelease, which gives one up, does not fit
      // here.
      if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed);
      return TRUE;
    }
    case DialogChoice::Show:
    case DialogChoice::ShowWithSilenceChoice: {
      wxWindow* host = page->page_host;
      if (!host) return TRUE;
      // Decided before the count rises: dialogs one to three see shown at 0, 1 and 2, and the
      // fourth sees 3 and gets the checkbox.
      const bool offer = DecideScriptDialog(page->dialogs) == DialogChoice::ShowWithSilenceChoice;
      ++page->dialogs.shown;
      page->open_dialogs.push_back(new ScriptDialogWindow(wxGetTopLevelParent(host), *page, dialog, offer));
      return TRUE;
    }
  }
  return TRUE;
}

// The loop ends because Answer erases the window from open_dialogs before anything else can fail
// to.
void DismissDialogs(PageState& page) {
  // Each leaves the list as it answers.
  while (!page.open_dialogs.empty()) page.open_dialogs.back()->Dismiss();
}

}  // namespace quorvel
