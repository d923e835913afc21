// The warning for a certificate the engine refuses, in a real window with a self-signed https site
// on loopback: nothing is asked of the site until the user continues; continuing opens it for the
// rest of the run only; no site's script can continue in the user's place.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "browser/windows/new_window.h"
#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/browser_gui/errors/failure_page_driver.h"
#include "tests/browser_gui/errors/self_signed_site.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/program_run.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

constexpr char kWarningTitle[] = "This site's security certificate is not trusted";
// The address the restarted run opens, set by the run before it.
constexpr char kRestartAddress[] = "QUORVEL_TEST_WARNED_ADDRESS";

TEST(CertificatePageTest, WarnsAndAsksNothingUntilTheUserContinuesThenOnlyForTheRun) {
  SelfSignedSite site;
  ASSERT_TRUE(site.running());
  PaneWindow window;
  window.Pane().NavigateTo(site.Url());
  ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
  WebKitWebView* view = PageOf(window);
  EXPECT_EQ(ElementText(view, "problems"), "It was issued by an unknown party or by the site itself.");
  EXPECT_EQ(ElementText(view, "address"), site.Url());
  EXPECT_EQ(window.Url(), site.Url());
  EXPECT_EQ(site.Requests(), 0);

  // Retry first, then the way past: Tab twice, Enter.
  FocusPage(window);
  ASSERT_TRUE(Xdotool("key Tab"));
  ASSERT_TRUE(RunUntil([&] { return Evaluate(view, "document.activeElement.id") == "retry"; }));
  ASSERT_TRUE(Xdotool("key Tab"));
  ASSERT_TRUE(RunUntil([&] { return Evaluate(view, "document.activeElement.id") == "proceed"; }))
      << "Tab did not reach the way past";
  ASSERT_TRUE(Xdotool("key Return"));
  ASSERT_TRUE(window.WaitForTitle(kSelfSignedSiteTitle)) << window.Title();
  EXPECT_EQ(site.Requests(), 1);

  // The next start of the program is warned again and asks the site nothing.
  setenv(kRestartAddress, site.Url().c_str(), 1);
  const auto run = test_support::RunProgram("/proc/self/exe", {"--gtest_filter=CertificateAfterRestart.*"},
                                            std::chrono::seconds(60));
  unsetenv(kRestartAddress);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
  EXPECT_EQ(site.Requests(), 1);
}

// The run after the one that continued: run by the test above, skipped otherwise.
TEST(CertificateAfterRestart, WarnsAgain) {
  const char* address = std::getenv(kRestartAddress);
  if (!address) GTEST_SKIP() << "the restarted run of CertificatePageTest";
  PaneWindow window;
  window.Pane().NavigateTo(address);
  EXPECT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
}

// A site's page that tries every way a script has: it submits a copy of the warning's form, navigates
// to the program's own address, and once the user clicks it, opens the https site in a window and
// presses that window's button, then says what it got in its title.
std::string ImitationPage(const std::string& https_address) {
  return "<!DOCTYPE html><html><head><title>imitation</title></head><body>"
         "<form id=\"copy\" action=\"quorvel-failure://00000000000000000000000000000000/proceed\">"
         "<button id=\"proceed\" type=\"submit\">Continue to this site anyway</button></form>"
         "<button id=\"open\" style=\"width:300px;height:100px\">open</button><script>"
         "document.getElementById('copy').submit();"
         "location.href = 'quorvel-failure://00000000000000000000000000000000/proceed';"
         "document.getElementById('open').addEventListener('click', () => {"
         "  const w = window.open('" +
         https_address +
         "');"
         "  let tries = 0;"
         "  const timer = setInterval(() => {"
         "    try {"
         "      w.document.getElementById('proceed').click();"
         "      document.title = 'reached the window';"
         "      clearInterval(timer);"
         "    } catch (e) {"
         "      if (++tries == 30) { clearInterval(timer); document.title = 'tried: ' + e.name; }"
         "    }"
         "  }, 100);"
         "});</script></body></html>";
}

TEST(CertificatePageTest, NoScriptCanContinueInTheUsersPlace) {
  SelfSignedSite site;
  ASSERT_TRUE(site.running());
  LoopbackHttpServer imitation(LoopbackHttpServer::Routes{
      {"/imitation.html", test_support::Page("text/html; charset=utf-8", ImitationPage(site.Url()))}});
  PaneWindow window;
  window.Pane().NavigateTo(site.Url());
  ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
  // No site's script runs in the warning (it runs none of its own, and its document's origin is no
  // site's). The program's own script API is not tried here: the engine counts what it runs as the
  // user's gesture, and the program never runs scripts in its views.
  window.Pane().NavigateTo(imitation.Url("/imitation.html"));
  ASSERT_TRUE(window.WaitForTitle("imitation")) << window.Title();
  ASSERT_TRUE(RunUntil([&] { return Evaluate(PageOf(window), "document.readyState") == "complete"; }));
  ASSERT_TRUE(ClickElement(PageOf(window), "open"));
  ASSERT_TRUE(RunUntil(
      [&] { return window.Title().rfind("tried", 0) == 0 || window.Title() == "reached the window"; }, 15000))
      << window.Title();
  EXPECT_EQ(window.Title(), "tried: SecurityError");
  // The window the page opened shows the warning too.
  BrowserWindow* opened = nullptr;
  for (wxWindow* top : wxTopLevelWindows) {
    if (auto* browser = dynamic_cast<BrowserWindow*>(top)) opened = browser;
  }
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(WaitForTitleOf(opened->View(), kWarningTitle)) << TitleOf(opened->View());
  EXPECT_TRUE(opened->IsShown());

  // After all of it the site is still behind the warning, and was never asked for its page.
  window.Pane().NavigateTo(site.Url());
  ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
  EXPECT_EQ(site.Requests(), 0);
}

}  // namespace
}  // namespace quorvel::testing
