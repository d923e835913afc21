#pragma once

#include <string>

namespace quorvel {

// The Referer a request of the program's own for a download carries, as the engine's default policy
// has it for each request it makes, redirects included: the whole referring page to the page's own
// origin, only that origin ("https://site.example/") to another one, and nothing from an https page
// to an address that is not https, where the line would show it to anyone on the way. Empty: none.
std::string RequestReferrer(const std::string& referrer, const std::string& request_url);

}  // namespace quorvel
