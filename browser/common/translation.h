#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel {

// The program's own texts are written in English and shown in the user's language. Plain code that
// makes a text the user reads passes its English through here; the application hands over the
// toolkit's catalog lookup at start. Until then (in the plain tests, in the publisher's command-line
// tool) the English comes back unchanged. The build's template collects the texts by these names.
struct TextLookup {
  std::string (*one)(const char* english);
  std::string (*counted)(const char* singular, const char* plural, std::uint64_t count);
};
void SetTextLookup(TextLookup lookup);

// UTF-8 text in the user's language.
std::string Translate(const char* english);
// The form for `count` by the language's own plural rule.
std::string TranslatePlural(const char* singular, const char* plural, std::uint64_t count);

// Puts each argument in place of the next "%s" of a translated format, so a translation may move the
// words around the values but keeps their order.
std::string FillIn(std::string_view format, std::initializer_list<std::string_view> values);

}  // namespace quorvel
