#pragma once

#include <string>

typedef struct _GTlsCertificate GTlsCertificate;

namespace quorvel {

// The certificates the user allowed for this run ("Continue to this site anyway"), each for the one
// host it was allowed for, named as CertificateHost names the host of an address
// (common/address_parts.h) on both sides. The engine is told the same; this registry is for the
// program's own requests, the downloads' transfers, which accept that certificate's key for that host
// and for no other one.
void AllowCertificateForHost(GTlsCertificate* certificate, const std::string& host);

// "sha256//BASE64" of the key of the certificate allowed for `host`; empty when none was allowed.
std::string AllowedKeyPin(const std::string& host);

}  // namespace quorvel
