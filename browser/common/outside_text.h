#pragma once

#include <wx/string.h>

#include <string_view>

namespace quorvel {

// Text that comes from outside the program (a page's dialog message, a download's name, a path, the
// engine's error) as the label of a control, which would take a `&` in it for the mark of an access
// key and drop it: the text shown is exactly the text given. `utf8` is UTF-8. Window titles and text
// fields show their text as it is and need none of this.
wxString OutsideLabel(std::string_view utf8);

}  // namespace quorvel
