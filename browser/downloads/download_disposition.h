#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// What a Content-Disposition header says, its values still as the server's bytes.
struct Disposition {
  std::string type;                          // "attachment", "inline", ... in lower case; may be empty
  std::optional<std::string> filename;       // the value of `filename`, quotes and escapes removed
  std::optional<std::string> extended_name;  // the value of `filename*`, still "charset'lang'%XX..."
};

// Reads the header leniently, as servers write it: parameters are split at ";", a value is a
// quoted-string (with backslash escapes) or everything up to the next ";"; a header that starts
// with a parameter has no type. The first of each parameter counts.
Disposition ParseDisposition(std::string_view header);

// Whether the header asks for the response to be saved rather than shown.
bool IsAttachment(std::string_view header);

}  // namespace quorvel
