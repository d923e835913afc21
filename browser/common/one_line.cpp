/*
 * Cleans a text in its own copy, one byte at a time, then trims its end.
 */
#include "browser/common/one_line.h"

namespace quorvel {

std::string OneLine(std::string text) {
  for (char& c : text) {
    // Without the cast, UTF-8 bytes above 0x7F are negative where char is signed and would be
    // blanked too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace quorvel
