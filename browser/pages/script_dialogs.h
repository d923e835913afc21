#pragma once

#include <wx/dialog.h>

typedef struct _WebKitScriptDialog WebKitScriptDialog;
typedef struct _WebKitWebView WebKitWebView;
class wxCheckBox;
class wxTextCtrl;

namespace quorvel {

struct PageState;

// A page's script dialog (alert, confirm, prompt, the question before leaving) as the program's own
// window beside the page's. It does not hold the program: the engine's dialog is kept and answered
// when the user answers (the page's script waits meanwhile, nothing else does), so another entry can
// be opened and the program closed while it shows. Closed in any way but its OK button, it answers
// as dismissed.
class ScriptDialogWindow : public wxDialog {
 public:
  ScriptDialogWindow(wxWindow* parent, PageState& page, WebKitScriptDialog* dialog, bool offer_silence);
  ~ScriptDialogWindow() override;

  // Answers as dismissed and goes; the page's state forgets it at once.
  void Dismiss();

 private:
  void Answer(bool ok);

  PageState* page_;
  WebKitScriptDialog* dialog_;  // held until answered
  wxTextCtrl* text_ = nullptr;
  wxCheckBox* silence_ = nullptr;
};

// The view's `script-dialog` handler: shows the dialog, or answers it at once (DecideScriptDialog).
int OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, PageState* page);

// Answers every dialog of the page that is open as dismissed.
void DismissDialogs(PageState& page);

// Sets a held dialog's answer, closes it and lets it go.
void AnswerAndRelease(WebKitScriptDialog* dialog, bool confirmed);

}  // namespace quorvel
