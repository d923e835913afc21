#include "core/sitelist/number_rule.h"

#include <cstddef>

namespace quorvel {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal digits up to the end of `digits`; 0 for anything else or for more than eight
// significant digits.
int32_t ReadHexDigits(std::string_view digits, bool negative) {
  if (digits.empty()) return 0;
  uint32_t value = 0;
  int significant = 0;
  for (const char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return 0;
    if (significant > 0 || digit != 0) ++significant;
    if (significant > 8) return 0;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int32_t ReadDecimalDigits(std::string_view digits, bool negative) {
  if (digits.empty()) return 0;
  constexpr int64_t kLimit = int64_t{1} << 31;  // the magnitude of the smallest value
  int64_t magnitude = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kLimit) return 0;
  }
  if (!negative && magnitude == kLimit) return 0;
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// The whole form: spaces, a sign, then decimal or hexadecimal digits.
int32_t ReadAnyForm(std::string_view field) {
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  bool negative = false;
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) {
    negative = field[at] == '-';
    ++at;
  }
  const std::string_view rest = field.substr(at);
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    return ReadHexDigits(rest.substr(1), negative);
  }
  if (rest.starts_with("0x") || rest.starts_with("0X")) return ReadHexDigits(rest.substr(2), negative);
  return ReadDecimalDigits(rest, negative);
}

// Nine decimal digits always fit in 32 signed bits.
constexpr std::size_t kDigitsThatFit = 9;

}  // namespace

int32_t ReadNumber(std::string_view field) {
  // Nearly every category and access field is a digit or two: those are read in one pass, and only
  // a field of any other form goes through the whole form.
  if (field.empty() || field.size() > kDigitsThatFit) return ReadAnyForm(field);
  int32_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return ReadAnyForm(field);
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace quorvel
