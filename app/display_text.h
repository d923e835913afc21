#pragma once

#include <string_view>

#include <wx/string.h>

namespace quorvel {

// The program's own 8-bit texts (captions, names) are GBK; the toolkit wants Unicode.
wxString GbkToDisplay(std::string_view gbk);

// An error message: our messages are ASCII around a file path, and paths on this system are
// UTF-8; a message that is not valid UTF-8 is read as GBK like the rest of the program's text.
wxString ToDisplayText(std::string_view message);

}  // namespace quorvel
