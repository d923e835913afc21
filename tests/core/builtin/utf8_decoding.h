/*
 * Strict UTF-8 decoding for the tests, giving whole code points or nothing at all, plus a range
 * check that callers apply to the decoded points.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::testing {

// The code points of a UTF-8 text, or nothing when it is not well-formed (overlong forms,
// surrogates and truncated sequences included).
inline std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string points;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
      length = 1, point = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, point = lead & 0x07u;
    } else {
      return std::nullopt;
    }
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return std::nullopt;
      // Each following byte adds six bits: E4 B8 AD goes from 4 to 0x138 to 0x4E2D.
      point = (point << 6) | (next & 0x3Fu);
    }
    // Two-byte forms need no overlong check, as the leads C0 and C1 were already refused. E0 80 80
    // gives 0, below 0x800, and is refused here.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return std::nullopt;
    points += point;
    i += length;
  }
  return points;
}

inline bool IsCjkIdeograph(char32_t point) { return point >= 0x4E00 && point <= 0x9FFF; }

}  // namespace quorvel::testing
