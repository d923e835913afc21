#include <algorithm>

#include "core/builtin/builtin_content.h"
#include "core/common/errors.h"
#include "resources/embedded_resources.h"

namespace quorvel {
namespace {

// Resource types and names match regardless of case, the way the table's capitals ("DOWNFILE",
// "WEBSITE_SFFB") are found by "DownFile" and "Website_sffb". Only ASCII letters fold: the locale plays
// no part.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

}  // namespace

std::span<const unsigned char> FindResource(std::string_view type, std::string_view name) {
  for (const EmbeddedResource& item : EmbeddedResources()) {
    if (EqualIgnoringAsciiCase(item.type, type) && EqualIgnoringAsciiCase(item.name, name)) return item.bytes;
  }
  throw ResourceNotFoundError(name);
}

}  // namespace quorvel
