#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorvel {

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
