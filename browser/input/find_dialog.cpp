/*
 * Runs a page search through WebKit's find controller and shows the result in a small dialog. The
 * buttons and Enter lead to Search, which calls the controller; the answer comes back by signal to
 * ShowCount. The view and controller pointers hold only until the view is destroyed: ForgetView
 * then clears them, and Search and the destructor test for null first. Escape and the close box
 * both end in Destroy, and the destructor finishes the search.
 */
#include "browser/input/find_dialog.h"

#include <webkit2/webkit2.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

namespace quorvel {
namespace {

constexpr int kMargin = 8;

}  // namespace

FindDialog::FindDialog(wxWindow* host, WebKitWebView* view)
    : wxDialog(wxGetTopLevelParent(host), wxID_ANY, _("Find")),
      host_(host),
      view_(view),
      controller_(webkit_web_view_get_find_controller(view)) {
  // Without wxTE_PROCESS_ENTER the field sends no wxEVT_TEXT_ENTER, and Enter would not search.
  text_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, FromDIP(wxSize(200, -1)),
                         wxTE_PROCESS_ENTER);
  auto* next = new wxButton(this, wxID_ANY, _("Next"));
  auto* previous = new wxButton(this, wxID_ANY, _("Previous"));
  match_case_ = new wxCheckBox(this, wxID_ANY, _("Match case"));
  status_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, FromDIP(wxSize(120, -1)));

  auto* first_row = new wxBoxSizer(wxHORIZONTAL);
  first_row->Add(new wxStaticText(this, wxID_ANY, _("Find:")), wxSizerFlags().CentreVertical());
  first_row->Add(text_, wxSizerFlags(1).CentreVertical().Border(wxLEFT | wxRIGHT));
  first_row->Add(next, wxSizerFlags().CentreVertical());
  first_row->Add(previous, wxSizerFlags().CentreVertical().Border(wxLEFT));
  auto* second_row = new wxBoxSizer(wxHORIZONTAL);
  second_row->Add(match_case_, wxSizerFlags().CentreVertical());
  second_row->AddStretchSpacer();
  second_row->Add(status_, wxSizerFlags().CentreVertical());
  auto* rows = new wxBoxSizer(wxVERTICAL);
  rows->Add(first_row, wxSizerFlags().Expand().Border());
  rows->Add(second_row, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM));
  SetSizerAndFit(rows);

  next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Search(false); });
  previous->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Search(true); });
  // A command event carries no modifier state, so Shift is read from the keyboard.
  text_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Search(wxGetKeyState(WXK_SHIFT)); });
  Bind(wxEVT_CLOSE_WINDOW, &FindDialog::OnClose, this);
  Bind(wxEVT_CHAR_HOOK, &FindDialog::OnCharHook, this);

  g_signal_connect(view_, "destroy", G_CALLBACK(OnViewDestroyed), this);
  g_signal_connect(
      controller_, "counted-matches",
      G_CALLBACK(+[](WebKitFindController*, guint count, FindDialog* dialog) { dialog->ShowCount(count); }),
      this);
  g_signal_connect(controller_, "failed-to-find-text",
                   G_CALLBACK(+[](WebKitFindController*, FindDialog* dialog) { dialog->ShowCount(0); }),
                   this);
}

FindDialog::~FindDialog() {
  // When the view went first, ForgetView has already run and no controller is left to call.
  if (!view_) return;
  webkit_find_controller_search_finish(controller_);
  ForgetView();
}

// Disconnecting finds the handlers by the `this` they were connected with, and needs both
// pointers, so they are cleared last. A handler left connected would be called with a deleted
// dialog.
void FindDialog::ForgetView() {
  g_signal_handlers_disconnect_by_data(controller_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  controller_ = nullptr;
  view_ = nullptr;
}

void FindDialog::Present() {
  if (!placed_ && host_) {
    const wxRect page = host_->GetScreenRect();
    // With the page's right edge at 1000, a dialog 300 wide and a margin of 8, x is 692. Later
    // calls skip this, so a dialog the user moved stays put.
    Move(page.GetRight() - GetSize().x - FromDIP(kMargin), page.GetTop() + FromDIP(kMargin));
    placed_ = true;
  }
  Show();
  Raise();
  text_->SetFocus();
  text_->SelectAll();
}

void FindDialog::Search(bool backwards) {
  if (!controller_) return;
  const std::string text = text_->GetValue().utf8_string();
  if (text.empty()) {
    webkit_find_controller_search_finish(controller_);
    // Forgotten, so that typing the same word again starts a new search.
    searched_text_.clear();
    status_->SetLabel(wxString());
    return;
  }
  unsigned options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
  if (!match_case_->GetValue()) options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
  // The direction is not part of the saved options: Next and then Previous on "cat" steps back in
  // the same search, while toggling Match case starts a new one.
  if (text == searched_text_ && options == searched_options_) {
    if (backwards) {
      webkit_find_controller_search_previous(controller_);
    } else {
      webkit_find_controller_search_next(controller_);
    }
    return;
  }
  searched_text_ = text;
  searched_options_ = options;
  webkit_find_controller_search(controller_, text.c_str(),
                                options | (backwards ? WEBKIT_FIND_OPTIONS_BACKWARDS : 0), G_MAXUINT);
  webkit_find_controller_count_matches(controller_, text.c_str(), options, G_MAXUINT);
}

void FindDialog::ShowCount(unsigned count) {
  status_->SetLabel(count == 0 ? _("Not found")
                               : wxString::Format(wxPLURAL("%u match", "%u matches", count), count));
  Layout();
}

void FindDialog::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) {
    Close();
    return;
  }
  event.Skip();
}

void FindDialog::OnClose(wxCloseEvent&) { Destroy(); }

void FindDialog::OnViewDestroyed(WebKitWebView*, FindDialog* dialog) {
  // Destroy deletes a top-level window later, so the pointers are cleared first.
  dialog->ForgetView();
  dialog->Destroy();
}

}  // namespace quorvel
