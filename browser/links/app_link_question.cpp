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

// The label's text broken into lines where the label is full, `width` pixels wide, rather than at
// fixed places, so that it keeps its words as they are; an address is broken anywhere (a magnet link
// runs to hundreds of characters without a blank). The toolkit sizes a label by its text on one line:
// it is given the height GTK needs at that width instead.
void WrapAtWidth(wxStaticText& label, int width, PangoWrapMode mode) {
  auto* widget = GTK_LABEL(label.GetHandle());
  if (!GTK_IS_LABEL(widget)) return;
  gtk_label_set_line_wrap(widget, TRUE);
  gtk_label_set_line_wrap_mode(widget, mode);
  gtk_label_set_xalign(widget, 0);
  // Laid out with the label's own font, before the label is on screen (GTK's size request for a width
  // says one line until then).
  PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(widget), gtk_label_get_text(widget));
  pango_layout_set_width(layout, width * PANGO_SCALE);
  pango_layout_set_wrap(layout, mode);
  pango_layout_set_attributes(layout, gtk_label_get_attributes(widget));
  int height = 0;
  pango_layout_get_pixel_size(layout, nullptr, &height);
  g_object_unref(layout);
  label.SetMinSize(wxSize(width, height));
}

// The address, in full, selectable so that the user can copy it, and broken without the hyphens
// Pango puts where it breaks a word: they would read as part of the address.
void ShowAddressWhole(wxStaticText& label, int width) {
  if (auto* widget = GTK_LABEL(label.GetHandle()); GTK_IS_LABEL(widget)) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    gtk_label_set_attributes(widget, attributes);
    pango_attr_list_unref(attributes);
    gtk_label_set_selectable(widget, TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(widget), FALSE);
  }
  WrapAtWidth(label, width, PANGO_WRAP_WORD_CHAR);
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
  const int width = dialog.FromDIP(440);
  WrapAtWidth(*text, width, PANGO_WRAP_WORD);
  sizer->Add(text, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, border));
  auto* link = new wxStaticText(&dialog, wxID_ANY, OutsideLabel(address), wxDefaultPosition, wxDefaultSize, 0,
                                "address");
  ShowAddressWhole(*link, width);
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
