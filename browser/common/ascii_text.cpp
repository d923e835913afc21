/*
 * Classifies and folds single bytes by range checks; the string form applies the character form to
 * a copy, so the length never changes.
 */
#include "browser/common/ascii_text.h"

namespace quorvel {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t SchemeLength(std::string_view text) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (text.empty() || !letter(text.front())) return 0;
  std::size_t colon = 1;
  while (colon < text.size() && (letter(text[colon]) || (text[colon] >= '0' && text[colon] <= '9') ||
                                 text[colon] == '+' || text[colon] == '-' || text[colon] == '.'))
    ++colon;
  // The colon must directly follow the name: "http:" gives 4, while "http" and "a/b:" give 0.
  return colon < text.size() && text[colon] == ':' ? colon : 0;
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

}  // namespace quorvel
