// The host a certificate is allowed for, as the engine names it, and whether the engine holds a host
// under HSTS by the names its data manager lists.
#include "browser/errors/site_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(HeldUnderHsts, HoldsAListedSiteAndTheHostsBelowItButNoAddress) {
  const std::vector<std::string> names = {"hsts.localhost", "example.com", "bank.example."};
  const struct {
    const char* host;
    bool held;
  } cases[] = {
      {"hsts.localhost", true},
      {"a.hsts.localhost", true},
      {"www.example.com", true},
      {"WWW.Example.COM", true},
      {"example.com.", true},
      {"bank.example", true},
      {"plain.localhost", false},
      {"xhsts.localhost", false},  // a name that only ends the same
      {"example.co", false},
      {"com", false},
      {"127.0.0.1", false},
      {"[::1]", false},
      {"::1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HeldUnderHsts(c.host, names), c.held) << c.host;
  EXPECT_FALSE(HeldUnderHsts("hsts.localhost", {}));
  EXPECT_FALSE(HeldUnderHsts("a.example", {""}));
}

}  // namespace
}  // namespace quorvel
