#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel {

// Reads a category or access field as a signed 32-bit number. The accepted form is: any number of
// spaces (0x20 only), at most one sign, then either decimal digits or a hexadecimal prefix ("$", "x",
// "X", "0x" or "0X") and at least one hexadecimal digit, and nothing after the digits. A decimal value
// must fit in 32 signed bits; a hexadecimal one may have at most eight significant digits and is taken
// as a two's-complement pattern ("$FFFFFFFF" is -1), negated when "-" precedes the prefix.
// A field of any other form reads as 0.
int32_t ReadNumber(std::string_view field);

// The same, with the form nearly every category and access field has, one decimal digit, read here.
inline int32_t ReadListNumber(std::string_view field) {
  if (field.size() == 1 && static_cast<unsigned char>(field[0] - '0') < 10) return field[0] - '0';
  return ReadNumber(field);
}

}  // namespace quorvel
