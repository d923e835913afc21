// A host as the user reads it: an internationalised name in its own letters where browsers show it
// so, in its ASCII form where its letters could pass for another name.
#include "browser/common/host_display.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(HostForDisplay, ShowsANameInItsOwnScriptAndKeepsOneThatCouldPassForAnother) {
  const struct {
    const char* host;  // as the engine reports it
    const char* shown;
  } cases[] = {
      {"www.xn--fiq228c.test", "www.中文.test"},    // Han
      {"WWW.XN--FIQ228C.TEST", "www.中文.test"},
      {"www.xn--fiq228c.test:8443", "www.中文.test:8443"},
      {"xn--bcher-kva.de", "bücher.de"},            // Latin
      {"xn--80ak6aa92e.xn--p1ai", "аррӏе.рф"},      // Cyrillic under a Cyrillic domain
      {"xn--80ak6aa92e.ru", "аррӏе.ru"},
      {"xn--e1afmkfd.com", "пример.com"},           // Cyrillic, not all of it like Latin
      {"xn--qcka1pmc.jp", "グーグル.jp"},           // Katakana
      {"xn--abc-o83b2si05xo4b.jp", "abc日本ごグ.jp"},  // Latin with Japanese scripts
      {"xn--abc-wt4bt60m.test", "abc中ㄅ.test"},       // Latin with Chinese scripts
      {"xn--mxacd.test", "αβγ.test"},                  // Greek
      {"xn--3e0b707e.kr", "한국.kr"},               // Hangul
      {"xn--9n2bp8q.xn--9t4b11yi5a", "실례.테스트"},
      // Mixed scripts that can pass for another name: the ASCII form.
      {"xn--pple-43d.com", "xn--pple-43d.com"},      // a Cyrillic а in a Latin name
      {"xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},  // Cyrillic letters that all look Latin, under .com
      {"xn--tst-4xc.test", "xn--tst-4xc.test"},      // a Greek ε in a Latin name
      {"xn--38jx380c.test", "xn--38jx380c.test"},    // Hiragana with Hangul: two languages
      {"xn--38j4tj63e.test", "xn--38j4tj63e.test"},  // Bopomofo with Hiragana
      {"xn--abc-pt0a.test", "xn--abc-pt0a.test"},    // a fraction slash that reads as "/"
      {"xn--zz.test", "xn--zz.test"},                  // does not decode
      // Plain names and addresses stay as they are.
      {"www.example.com", "www.example.com"},
      {"Example.COM:80", "Example.COM:80"},
      {"127.0.0.1:8080", "127.0.0.1:8080"},
      {"[::1]:8443", "[::1]:8443"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HostForDisplay(c.host), c.shown) << c.host;
}

TEST(AddressForDisplay, ShowsTheHostAndLeavesTheRestAsItIs) {
  const struct {
    const char* address;
    const char* shown;
  } cases[] = {
      {"https://www.xn--fiq228c.test/", "https://www.中文.test/"},
      {"https://www.xn--fiq228c.test:8443/a/xn--fiq228c?q=xn--fiq228c#x",
       "https://www.中文.test:8443/a/xn--fiq228c?q=xn--fiq228c#x"},
      {"http://user@xn--bcher-kva.de", "http://user@bücher.de"},
      {"https://xn--pple-43d.com/", "https://xn--pple-43d.com/"},
      {"about:blank", "about:blank"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressForDisplay(c.address), c.shown) << c.address;
}

}  // namespace
}  // namespace quorvel
