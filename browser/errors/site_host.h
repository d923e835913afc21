#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Whether the engine holds `host` (as CertificateHost gives it, common/address_parts.h) under HSTS: its site
// told it to be reached over a trusted secure connection only, so its certificate warning offers no way past.
// An IPv6 literal may come with or without its brackets. `hsts_names` are the names the engine's data manager
// lists for its HSTS data: for each host that sent the header, the site it belongs to (its registrable
// domain, as "example.com" for "www.example.com"); none when the engine could not say, and then a name is
// held. A host is held when it is such a name or lies below one. That holds the other hosts of such a site
// too, which the engine might not: a way past is refused where in doubt. An IP address is never held: HSTS is
// for names only. The engine lists an internationalised name in Unicode ("www.bücher.de") and reports a
// failed address with its ASCII form ("www.xn--bcher-kva.de"): both sides are compared in the ASCII form.
bool HeldUnderHsts(std::string_view host, const std::optional<std::vector<std::string>>& hsts_names);

}  // namespace quorvel
