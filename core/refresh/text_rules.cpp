/*
 * Trims text, compares it with only ASCII letters folded, whatever the locale, and turns whole
 * strings into numbers. Both number readers require std::from_chars to stop exactly at the end of
 * the text, so "12a" gives nothing rather than 12.
 */
#include "core/refresh/text_rules.h"

#include <algorithm>
#include <charconv>

namespace quorvel {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(char a, char b) { return LowerAscii(a) == LowerAscii(b); }

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, SameIgnoringCase);
}

// An empty part counts as found even in empty text, where the search result equals the end; hence
// the separate check.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  // std::search rather than std::ranges::search: clang 14, which builds the fuzz targets, cannot
  // compile the latter against libstdc++ 12.
  return std::search(text.begin(), text.end(), part.begin(), part.end(), SameIgnoringCase) != text.end() ||
         part.empty();
}

// The sign is taken off first and the digits are read unsigned, because the magnitude of INT64_MIN
// is one more than INT64_MAX.
std::optional<std::int64_t> WholeInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '-') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) {
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
    // Unsigned subtraction wraps: a magnitude of 5 becomes 2^64 - 5, which converts to -5.
    return static_cast<std::int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::optional<std::uint64_t> WholeHexNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  // Base 16 takes no "0x" prefix: "1A" gives 26, while "0x1A" stops at the x and gives nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace quorvel
