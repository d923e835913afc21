#include "browser/pane/address_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/browser/pane/refused_addresses.h"

namespace quorvel {
namespace {

struct WidenCase {
  std::string_view address;  // GBK
  std::string expected;      // UTF-8
};

TEST(WidenAddress, DecodesGbkAndOpensAddressesWithoutSchemeAsWebAddresses) {
  const std::vector<WidenCase> cases = {
      {"sf.quorvel.example", "http://sf.quorvel.example"},
      {"127.0.0.1:8080/page.html", "http://127.0.0.1:8080/page.html"},  // a digit cannot start a scheme
      {"localhost:8080", "http://localhost:8080"},                      // a host with a port
      {"www.site.example:8080/a?b#c", "http://www.site.example:8080/a?b#c"},
      {"host/a:b", "http://host/a:b"},  // "/" ends a scheme's name
      {"http://www.site.example/a b", "http://www.site.example/a b"},
      {"HTTP://www.site.example", "HTTP://www.site.example"},
      {"about:blank", "about:blank"},
      {"mailto:x", "mailto:x"},
      {"svn+ssh.x-y:z", "svn+ssh.x-y:z"},
      {"", ""},
      {" \t ", ""},  // nothing but blanks: empty
      // Read as the engine reads it, so that the completion lands before the host.
      {"  www.site.example", "http://www.site.example"},
      {"\x01www.site.\texample\r\n", "http://www.site.example"},
      {"http://\xd6\xd0\xce\xc4.example/\xb4\xab\xc6\xe6.html", "http://中文.example/传奇.html"},
      {"\xd6\xd0\xce\xc4.example", "http://中文.example"},
      {"http://a.example/\xffx", "http://a.example/\xEF\xBF\xBDx"},  // not a GBK byte: U+FFFD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WidenAddress(c.address), c.expected) << "address: " << c.address;
  }
}

TEST(AddressScheme, ReadsTheSchemeAsTheEnginesUrlParserDoes) {
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"http://x.example", "http"},
      {"JavaScript:void(0)", "javascript"},
      {"  javascript:void(0)", "javascript"},
      {"\x01\x1f javascript:void(0)", "javascript"},
      {"\tjava\nscr\ript:void(0)", "javascript"},
      {"view-source:http://x.example", "view-source"},
      {"svn+ssh.x-y:z", "svn+ssh.x-y"},
      {"data:1,x", "data"},  // a port is digits up to the end, a "/", "?" or "#"
      {"localhost:8080", ""},
      {"x.example:81/a", ""},
      {"x.example:81?a", ""},
      {"x.example:81#a", ""},
      {"javascript", ""},
      {"javascript%3Avoid(0)", ""},
      {"http://x.example/javascript:x", "http"},
      {"1http:x", ""},
      {"\xe4\xb8\xadjavascript:x", ""},  // a non-ASCII character before it: no scheme
      {"", ""},
  };
  for (const auto& [address, expected] : cases) {
    EXPECT_EQ(AddressScheme(address), expected) << "address: " << address;
  }
}

TEST(IsWebAddress, OpensHttpHttpsAndAddressesWithoutScheme) {
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"www.site.example", true},         {"http://www.site.example", true},
      {"hTTpS://www.site.example", true}, {"h\tttp://www.site.example", true},
      {"localhost:8080/x", true},         {"", true},  // the engine's empty document
      {"\xa3javascript:x", true},  // a GBK lead byte joins the "j" into one character: no scheme
  };
  for (const auto& [address, expected] : cases) {
    EXPECT_EQ(IsWebAddress(address), expected) << "address: " << address;
  }
  for (const std::string_view address : test::kRefusedAddresses) {
    EXPECT_FALSE(IsWebAddress(address)) << "address: " << address;
  }
}

}  // namespace
}  // namespace quorvel
