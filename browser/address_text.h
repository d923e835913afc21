#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The address handed to the engine: the GBK bytes decoded (invalid bytes replaced),
// completed with "http://" when it has no scheme, otherwise unchanged. Empty stays empty. UTF-8.
std::string WidenAddress(std::string_view gbk_address);

// Whether the address would run script in the page shown ("javascript:", any letter case).
bool IsScriptAddress(std::string_view address);

}  // namespace quorvel
