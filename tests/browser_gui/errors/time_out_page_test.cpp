// A site whose server never answers the connection attempt: the program's page says that it did not
// answer in time. The system gives up on such an attempt after about two minutes; the test runs in a
// network of its own (the failure_time_out entry) where it gives up after one retry, in about 3 s.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <string>

#include "page_script.h"
#include "pane_window.h"
#include "tests/browser_gui/errors/failure_page_driver.h"
#include "tests/support/silent_port.h"

namespace quorvel::testing {
namespace {

int ConnectionRetries() {
  std::ifstream setting("/proc/sys/net/ipv4/tcp_syn_retries");
  int retries = 0;
  return setting >> retries ? retries : -1;
}

TEST(TimeOutPageTest, AConnectionAttemptThatGetsNoAnswerSaysTheSiteDidNotAnswerInTime) {
  if (ConnectionRetries() != 1) {
    GTEST_SKIP() << "run by the failure_time_out test, in a network where a connection attempt is "
                    "given up after one retry";
  }
  const test_support::SilentPort silent;
  ASSERT_TRUE(silent.full()) << "the listener's queue could not be filled";
  const std::string host = "127.0.0.1:" + std::to_string(silent.port());
  const std::string address = "http://" + host + "/site.html";
  PaneWindow window;
  window.Pane().NavigateTo(address);
  ASSERT_TRUE(window.WaitForTitle("The site did not answer in time", 20000)) << window.Title();
  WebKitWebView* view = PageOf(window);
  EXPECT_EQ(ElementText(view, "explanation"), host + " took too long to answer.");
  EXPECT_EQ(ElementText(view, "address"), address);
  EXPECT_EQ(ElementText(view, "proceed"), "no proceed");
}

}  // namespace
}  // namespace quorvel::testing
