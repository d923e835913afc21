#pragma once

#include <string>

#include "browser/downloads/transfer.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace quorvel {

// What the program's own requests for a download carry, as the engine's would: the site's cookies from
// the engine's cookie store (lasting and session ones alike), the engine's user agent, the referring
// page, the desktop's proxy for the address (GIO's proxy resolver, which reads the desktop's settings)
// and, for https, the key of a certificate the user allowed for that host (allowed_certificates.h).
RequestSource EngineRequestSource(WebKitWebContext* context, std::string user_agent, std::string referrer);

// The proxy GIO names for an address in the form the HTTP library takes ("socks5h://..."), or empty for a
// direct connection.
std::string CurlProxy(const std::string& gio_proxy);

}  // namespace quorvel
