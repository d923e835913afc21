/*
 * Ends an error message with a full stop where needed, then passes it to the presenter if one is
 * set, otherwise to a modal box.
 */
#include "app/error_box.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "app/display_text.h"

namespace quorvel {
namespace {
// Empty until SetErrorBoxPresenter fills it; built on first call, so no static initialisation
// order matters.
ErrorBoxPresenter& Presenter() {
  static ErrorBoxPresenter presenter;
  return presenter;
}
}  // namespace

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Compared unsigned, so a final byte from 0x80 up, as in Chinese text, also gets the stop; as
  // signed char it would be negative and get none.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

void ShowErrorBox(std::string_view message) {
  const std::string text = ErrorBoxText(message);
  if (Presenter()) {
    Presenter()(text);
    return;
  }
  const wxString caption = wxTheApp != nullptr ? wxTheApp->GetAppDisplayName() : wxString();
  wxMessageBox(ToDisplayText(text), caption, wxOK | wxICON_ERROR);
}

void SetErrorBoxPresenter(ErrorBoxPresenter presenter) { Presenter() = std::move(presenter); }

}  // namespace quorvel
