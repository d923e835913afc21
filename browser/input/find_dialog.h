#pragma once

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <string>

class wxCheckBox;
class wxStaticText;
class wxTextCtrl;
typedef struct _WebKitFindController WebKitFindController;
typedef struct _WebKitWebView WebKitWebView;

namespace quorvel {

// The small find dialog a browser view opens with Ctrl+F, over the view's top right corner: the text,
// Next and Previous (Enter and Shift+Enter in the text), Match case, and how many matches the page
// holds. It searches through the engine's find controller and ends the search's highlighting when it
// closes (Escape or its close box). It closes with the view.
class FindDialog : public wxDialog {
 public:
  // `host` shows the view; the dialog belongs to its top-level window.
  FindDialog(wxWindow* host, WebKitWebView* view);
  ~FindDialog() override;

  // Shows the dialog (placed over the view the first time) with its text selected for typing.
  void Present();
  WebKitWebView* View() const { return view_; }

 private:
  void Search(bool backwards);
  void ShowCount(unsigned count);
  void OnClose(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);
  static void OnViewDestroyed(WebKitWebView* view, FindDialog* dialog);
  void ForgetView();

  wxWeakRef<wxWindow> host_;
  WebKitWebView* view_;
  WebKitFindController* controller_;
  wxTextCtrl* text_;
  wxCheckBox* match_case_;
  wxStaticText* status_;
  // The search the controller holds: Next and Previous go on with it while text and case stay the same.
  std::string searched_text_;
  unsigned searched_options_ = 0;
  bool placed_ = false;
};

}  // namespace quorvel
