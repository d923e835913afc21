#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The host of an address as the engine names it when it allows a certificate for a host, and as the
// program's own requests look that certificate up (allowed_certificates.h): without user and port, in
// lower case, an IPv6 literal without its brackets ("::1", as measured: the engine matches
// "https://[::1]:8443/" to a certificate allowed for "::1", never for "[::1]"). Empty without a host.
std::string CertificateHost(std::string_view address);

// The origin of an address as requests compare them: "scheme://host" with the port when it is not the
// scheme's own (80 for http, 443 for https), scheme and host in lower case, an IPv6 literal in its
// brackets, without user, path, query or fragment. Empty when the address has no host.
std::string AddressOrigin(std::string_view address);

}  // namespace quorvel
