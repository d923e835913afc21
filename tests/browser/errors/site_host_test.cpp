// Whether the engine holds a host under HSTS by the names its data manager lists.
#include "browser/errors/site_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(HeldUnderHsts, HoldsAListedSiteAndTheHostsBelowItButNoAddress) {
  // As the engine lists them: an internationalised name in Unicode.
  const std::vector<std::string> names = {"hsts.localhost", "example.com", "bank.example.", "bücher.de",
                                          "中文.test"};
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
      // The failed address names an internationalised host in its ASCII form.
      {"xn--bcher-kva.de", true},
      {"www.xn--bcher-kva.de", true},
      {"WWW.XN--BCHER-KVA.DE", true},
      {"www.xn--fiq228c.test", true},
      {"xn--fiq228c.test", true},
      {"www.中文.test", true},
      {"xn--fiq228c.example", false},
      {"xn--bcher-kva.com", false},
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
  // A site listed in its ASCII form holds its Unicode name too.
  EXPECT_TRUE(HeldUnderHsts("www.bücher.de", std::vector<std::string>{"xn--bcher-kva.de"}));
  EXPECT_FALSE(HeldUnderHsts("hsts.localhost", std::vector<std::string>{}));
  EXPECT_FALSE(HeldUnderHsts("a.example", std::vector<std::string>{""}));
}

TEST(HeldUnderHsts, HoldsEveryNameWhenTheEngineCouldNotSay) {
  const struct {
    const char* host;
    bool held;
  } cases[] = {
      {"a.example", true},
      {"www.xn--fiq228c.test", true},
      {"127.0.0.1", false},  // HSTS is for names only, whatever the engine says
      {"::1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HeldUnderHsts(c.host, std::nullopt), c.held) << c.host;
}

}  // namespace
}  // namespace quorvel
