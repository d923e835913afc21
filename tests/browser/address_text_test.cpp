#include "browser/address_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      {"host/a:b", "http://host/a:b"},                                  // "/" ends a scheme's name
      {"http://www.site.example/a b", "http://www.site.example/a b"},
      {"about:blank", "about:blank"},
      {"mailto:x", "mailto:x"},
      {"svn+ssh.x-y:z", "svn+ssh.x-y:z"},
      {"", ""},
      {"http://\xd6\xd0\xce\xc4.example/\xb4\xab\xc6\xe6.html", "http://中文.example/传奇.html"},
      {"\xd6\xd0\xce\xc4.example", "http://中文.example"},
      {"http://a.example/\xffx", "http://a.example/\xEF\xBF\xBDx"},  // not a GBK byte: U+FFFD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WidenAddress(c.address), c.expected) << "address: " << c.address;
  }
}

TEST(IsScriptAddress, RecognisesEveryFormTheEngineRunsAsScript) {
  // Each "true" form was seen to run in the current page when handed to the engine.
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"javascript:void(0)", true},
      {"JavaScript:void(0)", true},
      {"  javascript:void(0)", true},
      {"\x01\x1f javascript:void(0)", true},
      {"\tjava\nscr\ript:void(0)", true},
      {"javascript", false},
      {"javascript%3Avoid(0)", false},
      {"vbscript:x", false},
      {"http://x.example/javascript:x", false},
      {"\xa3javascript:x", false},  // a GBK lead byte joins the "j" into one character
      {"", false},
  };
  for (const auto& [address, expected] : cases) {
    EXPECT_EQ(IsScriptAddress(address), expected) << "address: " << address;
  }
}

}  // namespace
}  // namespace quorvel
