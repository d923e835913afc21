#include "browser/links/app_link_question.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "browser/common/outside_text.h"

namespace quorvel {
namespace {

// Lines broken where the label is full rather than at fixed places, so that the text keeps its words
// as they are: an address is broken anywhere (a magnet link runs to hundreds of characters without a
// blank).
void WrapAtWidth(wxStaticText& label, PangoWrapMode mode) {
  auto* widget = GTK_LABEL(label.GetHandle());
  if (!GTK_IS_LABEL(widget)) return;
  gtk_label_set_line_wrap(widget, TRUE);
  gtk_label_set_line_wrap_mode(widget, mode);
  gtk_label_set_max_width_chars(widget, 64);
}

// The address, in full, selectable so that the user can copy it.
void ShowAddressWhole(wxStaticText& label) {
  WrapAtWidth(label, PANGO_WRAP_WORD_CHAR);
  if (auto* widget = GTK_LABEL(label.GetHandle()); GTK_IS_LABEL(widget)) {
    gtk_label_set_selectable(widget, TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(widget), FALSE);
  }
}

}  // namespace

bool AskAboutAppLink(wxWindow* parent, const std::string& title, const std::string& question,
                     const std::string& address, const std::string& go) {
  wxDialog dialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE, kAppLinkQuestionName);
  const int border = dialog.FromDIP(12);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* text = new wxStaticText(&dialog, wxID_ANY, OutsideLabel(question), wxDefaultPosition, wxDefaultSize,
                                0, "question");
  WrapAtWidth(*text, PANGO_WRAP_WORD);
  sizer->Add(text, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, border));
  auto* link = new wxStaticText(&dialog, wxID_ANY, OutsideLabel(address), wxDefaultPosition, wxDefaultSize, 0,
                                "address");
  ShowAddressWhole(*link);
  sizer->Add(link, wxSizerFlags().Expand().Border(wxALL, border));

  auto* buttons = new wxStdDialogButtonSizer();
  auto* go_button = new wxButton(&dialog, wxID_OK, wxString::FromUTF8(go));
  auto* cancel = new wxButton(&dialog, wxID_CANCEL, _("Cancel"));
  buttons->AddButton(go_button);
  buttons->AddButton(cancel);
  buttons->Realize();
  sizer->Add(buttons, wxSizerFlags().Right().Border(wxLEFT | wxRIGHT | wxBOTTOM, border));
  dialog.SetSizerAndFit(sizer);
  cancel->SetDefault();
  cancel->SetFocus();
  dialog.SetEscapeId(wxID_CANCEL);
  dialog.SetAffirmativeId(wxID_OK);

  go_button->Disable();
  wxTimer delay;
  delay.Bind(wxEVT_TIMER, [go_button](wxTimerEvent&) { go_button->Enable(); });
  delay.StartOnce(kAppLinkGoDelayMs);

  dialog.CentreOnParent();
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace quorvel
