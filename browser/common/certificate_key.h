#pragma once

#include <optional>
#include <string_view>

namespace quorvel {

// The SubjectPublicKeyInfo of an X.509 certificate in DER: the bytes of the key a certificate the user
// allowed is pinned by, so that the program's own requests to that host accept that key and no other.
// Nothing when the bytes are not a certificate of that form.
std::optional<std::string_view> SubjectPublicKeyInfo(std::string_view certificate_der);

}  // namespace quorvel
