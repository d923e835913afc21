#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The origin of an address as requests compare them: "scheme://host" with the port when it is not the
// scheme's own (80 for http, 443 for https), scheme and host in lower case, an IPv6 literal in its
// brackets, without user, path, query or fragment. Empty when the address has no host.
std::string AddressOrigin(std::string_view address);

}  // namespace quorvel
