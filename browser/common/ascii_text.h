#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// ASCII letters in lower case and every other byte as it is: what the names in addresses and
// headers (schemes, types, parameters, charsets) are compared in, whatever the C library's locale.
char AsciiLower(char c);
std::string AsciiLower(std::string_view text);

// The length of the scheme name at the very start of `text` ("name:", name being a letter followed by
// letters, digits, "+", "-" or "."), the colon not counted; 0 when it starts with none.
std::size_t SchemeLength(std::string_view text);

}  // namespace quorvel
