#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// ASCII letters in lower case and every other byte as it is: what the names in addresses and
// headers (schemes, types, parameters, charsets) are compared in, whatever the C library's locale.
char AsciiLower(char c);
std::string AsciiLower(std::string_view text);

}  // namespace quorvel
