/*
 * Passes English texts through a pair of lookup functions and fills values into the result.
 * SetTextLookup should run before texts are asked for, since a text already returned does not
 * change afterwards.
 */
#include "browser/common/translation.h"

namespace quorvel {
namespace {

TextLookup lookup{};

}  // namespace

void SetTextLookup(TextLookup given) { lookup = given; }

std::string Translate(const char* english) { return lookup.one ? lookup.one(english) : english; }

std::string TranslatePlural(const char* singular, const char* plural, std::uint64_t count) {
  if (lookup.counted) return lookup.counted(singular, plural, count);
  // English rule for when no lookup is set: 0 and 2 take the plural, 1 alone the singular.
  return count == 1 ? singular : plural;
}

std::string FillIn(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string text;
  auto value = values.begin();
  for (std::size_t at = 0; at < format.size();) {
    const auto mark = format.find("%s", at);
    // Left-over marks stay as text and left-over values are ignored: "%s of %s" with only "3"
    // gives "3 of %s".
    if (mark == std::string_view::npos || value == values.end()) {
      text.append(format.substr(at));
      break;
    }
    text.append(format.substr(at, mark - at)).append(*value++);
    // Goes on behind the mark in the format, so a "%s" inside an inserted value is never filled
    // in.
    at = mark + 2;
  }
  return text;
}

}  // namespace quorvel
