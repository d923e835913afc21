#pragma once

#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>

namespace quorvel {

// The picture every list entry shows, from the SVG carried in the executable.
wxBitmapBundle ListPicture();

// The program's icon at 16, 32, 48, 64 and 128 pixels, for the window and the taskbar.
wxIconBundle ProgramIcons();

}  // namespace quorvel
