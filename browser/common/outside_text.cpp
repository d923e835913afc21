/*
 * Turns outside UTF-8 text into a control label in which each `&` is doubled and so shown.
 */
#include "browser/common/outside_text.h"

#include <wx/control.h>

namespace quorvel {

wxString OutsideLabel(std::string_view utf8) {
  return wxControl::EscapeMnemonics(wxString::FromUTF8(utf8.data(), utf8.size()));
}

}  // namespace quorvel
