#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorvel {

// The built-in list copy and the introduction page are the items of this type.
inline constexpr std::string_view kBuiltInType = "DownFile";
inline constexpr std::string_view kBuiltInListName = "Website_sffb";
inline constexpr std::string_view kBuiltInPageName = "index";

// The pictures, as SVG text for wxBitmapBundle::FromSVG; a zero byte follows each one's last byte.
inline constexpr std::string_view kPictureType = "Picture";
inline constexpr std::string_view kListPictureName = "ListPicture";
inline constexpr std::string_view kMainIconName = "MainIcon";

// An item embedded in the executable, found by type and name with ASCII case ignored.
// Throws ResourceNotFoundError (with the name as asked) when there is none.
std::span<const unsigned char> FindResource(std::string_view type, std::string_view name);

// Writes the built-in list copy to `list_path`, creating or truncating it.
void ExtractBuiltInList(const std::string& list_path);

// The introduction page as 8-bit text with CR LF after every line.
std::string ReadBuiltInPage();

// The page normalisation on its own: cut at the first zero byte, lines split at CR LF,
// CR or LF, joined again with CR LF after each.
std::string NormalizePageLines(std::string_view bytes);

}  // namespace quorvel
