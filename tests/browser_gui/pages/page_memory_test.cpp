// A page that allocates without end, in a pane whose context has a small memory bound (the test's
// build sets it from QUORVEL_TEST_PAGE_MEMORY_MIB, see tests_in_main_loop.cpp): the engine ends it at
// the bound, the pane says why, and the next entry opens.
#include <gtest/gtest.h>

#include <cstdlib>

#include "page_helpers.h"
#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

TEST(PageMemory, APageThatGrowsWithoutEndIsStoppedAtTheBoundAndTheNextEntryOpens) {
  if (!std::getenv("QUORVEL_TEST_PAGE_MEMORY_MIB"))
    GTEST_SKIP() << "run by the page_memory test, with a small bound";
  LoopbackHttpServer server(LoopbackHttpServer::Routes{
      {"/grow.html",
       test_support::Page("text/html",
                          "<!DOCTYPE html><title>Growing</title><body><script>"
                          "const kept = []; function grow() { for (let i = 0; i < 4; i++) {"
                          " const block = new Float64Array(1 << 20); block.fill(Math.random());"
                          " kept.push(block); } document.title = 'Grown ' + kept.length * 8 + ' MB';"
                          " setTimeout(grow, 20); } addEventListener('load', grow);</script>")},
      {"/next.html", test_support::TitledPage("Next page")},
  });
  PaneWindow window;
  window.Pane().NavigateTo(server.Url("/grow.html"));
  ASSERT_TRUE(RunUntil([&] { return window.Title().rfind("Grown", 0) == 0; })) << window.Title();
  EXPECT_TRUE(window.WaitForTitle("This page used too much memory", 60000)) << window.Title();
  std::string grown;
  for (const auto& title : window.titles)
    if (title.rfind("Grown", 0) == 0) grown = title;
  std::printf("the page was stopped after \"%s\"\n", grown.c_str());
  EXPECT_EQ(ElementText(PaneView(window), "address"), server.Url("/grow.html"));
  window.Pane().NavigateTo(server.Url("/next.html"));
  EXPECT_TRUE(window.WaitForTitle("Next page")) << window.Title();
}

}  // namespace
}  // namespace quorvel::testing
