#include "browser/common/back_step.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(BackLeadsToAPage, EveryEntryButTheViewsStartingBlankPage) {
  struct Case {
    const char* what;
    BackStep step;
    bool leads_to_a_page;
  };
  const Case cases[] = {
      {"nothing behind", {false, "", false}, false},
      {"the starting blank page", {true, "about:blank", true}, false},
      {"a site first in the history", {true, "http://a.example/", true}, true},
      {"a site behind others", {true, "http://a.example/", false}, true},
      // The program's own pages are shown at about:blank after a site or the starting page.
      {"a blank page behind others", {true, "about:blank", false}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BackLeadsToAPage(c.step), c.leads_to_a_page) << c.what;
  }
}

}  // namespace
}  // namespace quorvel
