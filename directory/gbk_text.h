#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The program's 8-bit text is GBK (code page 936). This decodes it to UTF-8 for the
// toolkit and the browser engine; a byte that does not start a valid character becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK, for the program's own texts written in source as UTF-8.
// A character with no GBK form becomes "?".
std::string Utf8ToGbk(std::string_view utf8);

// Whether the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

}  // namespace quorvel
