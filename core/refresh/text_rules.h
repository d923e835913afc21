#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

// The small text rules of the HTTP exchange, kept in one place so the head and the body read
// numbers and names the same way.

// Without leading and trailing blanks and tabs.
std::string_view TrimBlanks(std::string_view text);

// ASCII letters compared without regard to case; other bytes must be equal.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

// The whole text read as a decimal integer with an optional sign; nothing when any byte is not part
// of the number or the number does not fit.
std::optional<std::int64_t> WholeInteger(std::string_view text);

// The whole text read as a hexadecimal number; nothing when it is empty, holds any other byte or
// does not fit.
std::optional<std::uint64_t> WholeHexNumber(std::string_view text);

}  // namespace quorvel
