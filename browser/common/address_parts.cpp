/*
 * Cuts an address into scheme, host and port, then builds two comparison forms from those pieces.
 * Both public functions go through AuthorityOf, whose views point into the caller's text, and copy
 * what they need into new strings before returning. The characters of host and port are not
 * checked.
 */
#include "browser/common/address_parts.h"

#include <optional>

#include "browser/common/ascii_text.h"

namespace quorvel {
namespace {

// The parts of "scheme://user@host:port/path" as they stand; nothing when the address has no "//" or
// an IPv6 literal without its closing bracket.
struct Authority {
  std::string_view scheme;
  std::string_view host;  // without the brackets of an IPv6 literal
  std::string_view port;
  bool bracketed = false;
};

std::optional<Authority> AuthorityOf(std::string_view address) {
  // An address such as "//host/x" passes with an empty scheme: CertificateHost still gives "host",
  // while AddressOrigin gives an empty string.
  const auto slashes = address.find("//");
  if (slashes == std::string_view::npos) return std::nullopt;
  Authority parts;
  parts.scheme = address.substr(0, slashes);
  if (parts.scheme.ends_with(':')) parts.scheme.remove_suffix(1);
  std::string_view authority = address.substr(slashes + 2);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // The path is already cut off, so an "@" in it cannot count; the last one left ends the user,
  // and "a@b@host" gives "host".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view after_host;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:8443" close is 4, so the host is the three characters "::1" and after_host is
    // ":8443".
    parts.host = authority.substr(1, close - 1);
    parts.bracketed = true;
    after_host = authority.substr(close + 1);
  } else {
    const auto colon = authority.find(':');
    parts.host = authority.substr(0, colon);
    after_host = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  }
  if (after_host.starts_with(':')) parts.port = after_host.substr(1);
  return parts;
}

}  // namespace

std::string CertificateHost(std::string_view address) {
  const auto parts = AuthorityOf(address);
  return parts ? AsciiLower(parts->host) : std::string();
}

std::string AddressOrigin(std::string_view address) {
  const auto parts = AuthorityOf(address);
  if (!parts || parts->host.empty() || parts->scheme.empty()) return {};
  const std::string scheme = AsciiLower(parts->scheme);
  std::string origin = scheme + "://";
  origin += parts->bracketed ? "[" + AsciiLower(parts->host) + "]" : AsciiLower(parts->host);
  const bool own_port = parts->port.empty() || (scheme == "http" && parts->port == "80") ||
                        (scheme == "https" && parts->port == "443");
  if (!own_port) origin.append(":").append(parts->port);
  return origin;
}

}  // namespace quorvel
