// The parts of an address the program compares: the host a certificate is allowed for, as the engine
// names it, and an address's origin.
#include "browser/common/address_parts.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(CertificateHost, NamesTheHostAsTheEngineDoesWithAnIpv6LiteralOutOfItsBrackets) {
  const struct {
    const char* address;
    const char* host;
  } cases[] = {
      {"https://a.example/x?y#z", "a.example"},
      {"https://a.example:8443/", "a.example"},
      {"https://127.0.0.1:8443/page.html", "127.0.0.1"},
      // The engine allows a certificate for "::1" to https://[::1]:8443/, never one for "[::1]".
      {"https://[::1]:8443/", "::1"},
      {"https://[::1]/", "::1"},
      {"https://user:pw@[fe80::1]:443/a", "fe80::1"},
      {"https://[2001:DB8::1]:8443/", "2001:db8::1"},
      {"https://user@A.Example:81/", "a.example"},
      {"https://a.example?q=//b", "a.example"},
      {"https://[::1", ""},
      {"about:blank", ""},
      {"https:///path", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CertificateHost(c.address), c.host) << c.address;
}

TEST(AddressOrigin, IsTheSchemeTheHostAndAPortOfItsOwn) {
  const struct {
    const char* address;
    const char* origin;
  } cases[] = {
      {"HTTPS://User:pw@Site.Example:443/page?q#f", "https://site.example"},
      {"http://site.example:80", "http://site.example"},
      {"http://site.example:8080/", "http://site.example:8080"},
      {"https://[::1]:8443/page", "https://[::1]:8443"},
      {"https://[::1", ""},
      {"about:blank", ""},
      {"//site.example/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressOrigin(c.address), c.origin) << c.address;
}

}  // namespace
}  // namespace quorvel
