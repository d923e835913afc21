/*
 * Renders the SVG pictures carried in the executable as bitmaps and icons.
 */
#include "app/site_pictures.h"

#include <string>

#include <wx/icon.h>

#include "core/builtin/builtin_content.h"

namespace quorvel {
namespace {

wxBitmapBundle SvgPicture(std::string_view name, int size) {
  const auto bytes = FindResource("Picture", name);
  // nanosvg parses in place and needs a terminated, writable copy.
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The size is just the bundle's default; other sizes are rendered from the SVG when asked for.
  return wxBitmapBundle::FromSVG(text.data(), wxSize(size, size));
}

}  // namespace

wxBitmapBundle ListPicture() { return SvgPicture("ListPicture", 24); }

wxIconBundle ProgramIcons() {
  const wxBitmapBundle icon = SvgPicture("MainIcon", 32);
  wxIconBundle icons;
  // A wxIcon holds one fixed size, so each is rendered on its own.
  for (const int size : {16, 32, 48, 64, 128}) {
    wxIcon picture;
    picture.CopyFromBitmap(icon.GetBitmap(wxSize(size, size)));
    icons.AddIcon(picture);
  }
  return icons;
}

}  // namespace quorvel
