#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// The one request of a list refresh, byte for byte: the GET of "/sf_html/" + file_name with exactly
// the four header lines the publisher's server has always seen from the program, in that order, and no
// body. The file name is sent unescaped.
std::string ListRequest(std::string_view host, std::uint16_t port, std::string_view file_name);

}  // namespace quorvel
