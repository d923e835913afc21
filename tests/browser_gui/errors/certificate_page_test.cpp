// The warning for a certificate the engine refuses, in a real window with a self-signed https site
// on loopback: nothing is asked of the site until the user continues, in two steps; continuing opens it
// for the rest of the run only; no press that was aimed at something else, no held key and no site's
// script can continue in the user's place; a host under HSTS offers no way past; every load of such a
// site is warned about.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "browser/windows/new_window.h"
#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/browser_gui/errors/failure_page_driver.h"
#include "tests/browser_gui/errors/self_signed_site.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_directory.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

// The address the restarted run opens, set by the run before it.
constexpr char kRestartAddress[] = "QUORVEL_TEST_WARNED_ADDRESS";

TEST(CertificatePageTest, WarnsAndAsksNothingUntilTheUserContinuesInTwoStepsThenOnlyForTheRun) {
  SelfSignedSite site;
  ASSERT_TRUE(site.running());
  PaneWindow window;
  window.Pane().NavigateTo(site.Url());
  ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
  WebKitWebView* view = PageOf(window);
  EXPECT_EQ(ElementText(view, "address"), site.Url());
  EXPECT_EQ(window.Url(), site.Url());
  // The first step: no details and no way past, only "Advanced" beside Retry.
  EXPECT_EQ(ElementText(view, "problems"), "no problems");
  EXPECT_EQ(ElementText(view, "proceed"), "no proceed");
  const wxPoint advanced = ElementCentreOnScreen(view, "advanced");

  ASSERT_NO_FATAL_FAILURE(RevealWarningDetails(window));
  // The way past is not where "Advanced" was, nothing has the focus, and the site was asked nothing.
  EXPECT_EQ(ElementText(view, "advanced"), "no advanced");
  EXPECT_EQ(Evaluate(view, "String(document.activeElement === document.body)"), "true");
  const wxPoint proceed = ElementCentreOnScreen(view, "proceed");
  EXPECT_GT(std::abs(proceed.y - advanced.y), 20) << "the way past showed where Advanced was";
  EXPECT_EQ(window.Url(), site.Url());
  EXPECT_EQ(site.Requests(), 0);

  LetThePressDelayPass();
  PressWithKeyboard(window, "proceed");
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

// A site's page that sends its window to `address` on the first `event` (mousedown, keydown) anywhere on
// it: what a site does so that the rest of a double click, or of a held key, lands on the warning.
std::string LurePage(const std::string& address, const std::string& event) {
  return "<!DOCTYPE html><html><head><title>lure</title></head><body><script>"
         "let sent = false;"
         "addEventListener('" +
         event + "', () => { if (!sent) { sent = true; location.href = '" + address +
         "'; } }, true);</script></body></html>";
}

TEST(CertificatePageTest, PressesThatBroughtTheWarningOrCameInItsFirstSecondAnswerNothing) {
  SelfSignedSite site;
  ASSERT_TRUE(site.running());
  LoopbackHttpServer lure(LoopbackHttpServer::Routes{
      {"/click.html", test_support::Page("text/html; charset=utf-8", LurePage(site.Url(), "mousedown"))},
      {"/key.html", test_support::Page("text/html; charset=utf-8", LurePage(site.Url(), "keydown"))}});
  PaneWindow window;
  WebKitWebView* view = PageOf(window);
  // Where the warning's buttons are, as a site can learn by trying once.
  window.Pane().NavigateTo(site.Url());
  ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
  const wxPoint advanced = ElementCentreOnScreen(view, "advanced");
  LetThePressDelayPass();
  ASSERT_TRUE(ClickElement(view, "advanced"));
  ASSERT_TRUE(RunUntil([&] { return WarningRevealed(view); })) << "a click on Advanced after the delay did nothing";
  const wxPoint proceed = ElementCentreOnScreen(view, "proceed");

  // A double click on the lure: its first press sends the window to the site, the second lands on the
  // warning; then clicks on both buttons' places and Enter presses, within the warning's first second.
  window.Pane().NavigateTo(lure.Url("/click.html"));
  ASSERT_TRUE(window.WaitForTitle("lure")) << window.Title();
  ASSERT_TRUE(MoveMouseTo(advanced));
  std::string burst = "click --repeat 2 --delay 60 1";
  for (int i = 0; i < 4; ++i) {
    burst += " sleep 0.1 mousemove " + std::to_string(advanced.x) + " " + std::to_string(advanced.y) +
             " click 1 sleep 0.1 mousemove " + std::to_string(proceed.x) + " " + std::to_string(proceed.y) +
             " click 1 key Return";
  }
  ASSERT_TRUE(Xdotool(burst));
  ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
  RunUntil([] { return false; }, 1500);
  EXPECT_EQ(window.Title(), kWarningTitle);
  // Each step of the warning has its own delay: neither step was taken.
  EXPECT_EQ(ElementText(view, "problems"), "no problems") << "a press from the double click revealed the way past";
  EXPECT_EQ(site.Requests(), 0) << "a press from the double click continued";

  // Enter held down on the lure: its first press sends the window to the site. Its repeats, with the
  // focus on Advanced and then on the way past, press nothing, however long after the warning showed.
  window.Pane().NavigateTo(lure.Url("/key.html"));
  ASSERT_TRUE(window.WaitForTitle("lure")) << window.Title();
  FocusPage(window);
  // Whatever fails below, the key does not stay down for the tests after.
  const std::unique_ptr<const char, void (*)(const char*)> release_enter("keyup Return",
                                                                         [](const char* up) { Xdotool(up); });
  ASSERT_TRUE(Xdotool("keydown Return"));
  ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
  LetThePressDelayPass();
  for (const char* id : {"advanced", "proceed"}) {
    for (int tabs = 0; tabs < 6 && Evaluate(view, "document.activeElement.id") != id; ++tabs) {
      const std::string before = Evaluate(view, "document.activeElement.id");
      ASSERT_TRUE(Xdotool("key Tab"));
      RunUntil([&] { return Evaluate(view, "document.activeElement.id") != before; });
    }
    if (Evaluate(view, "document.activeElement.id") != id) break;  // the details never showed: good
    ASSERT_TRUE(Xdotool("keydown Return"));                        // the held key's repeat
    RunUntil([] { return false; }, 1200);
  }
  ASSERT_TRUE(Xdotool("keyup Return"));
  RunUntil([] { return false; }, 1000);
  EXPECT_EQ(window.Title(), kWarningTitle);
  EXPECT_EQ(ElementText(view, "problems"), "no problems") << "a held key's repeat pressed Advanced";
  EXPECT_EQ(site.Requests(), 0) << "a held key's repeat continued";

  // The user's own answer: Back, from the keyboard, to the page before the warning.
  LetThePressDelayPass();
  PressWithKeyboard(window, "back");
  EXPECT_TRUE(window.WaitForTitle("lure")) << window.Title();
  EXPECT_EQ(window.Url(), lure.Url("/key.html"));
}

// A site's page that tries every way a script has: it submits a copy of the warning's form, navigates
// to the program's own address, and once the user clicks it, opens the https site in a window (beside
// the test's window, named "warned") and presses that window's button, then says what it got in its
// title. Given the real address of the way past (as `window.token`, from the test, as a site that
// somehow learned it), it sends the window there from a timer, without the user; given it as
// `window.sendTo`, it submits a form of its own to that window inside the user's click on its "send".
std::string ImitationPage(const std::string& https_address) {
  return "<!DOCTYPE html><html><head><title>imitation</title></head><body>"
         "<form id=\"copy\" action=\"quorvel-failure://00000000000000000000000000000000/proceed\">"
         "<button id=\"proceed\" type=\"submit\">Continue to this site anyway</button></form>"
         "<button id=\"open\" style=\"width:300px;height:100px\">open</button>"
         "<button id=\"send\" style=\"width:300px;height:100px\">send</button><script>"
         "document.getElementById('copy').submit();"
         "location.href = 'quorvel-failure://00000000000000000000000000000000/proceed';"
         "let w = null;"
         "document.getElementById('send').addEventListener('click', () => {"
         "  const form = document.createElement('form');"
         "  form.target = 'warned'; form.method = 'get'; form.action = window.sendTo;"
         "  document.body.appendChild(form); form.submit(); document.title = 'sent in a click';"
         "});"
         "document.getElementById('open').addEventListener('click', () => {"
         "  w = window.open('" +
         https_address +
         "', 'warned', 'left=1010,top=0,width=580,height=700');"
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
         "});"
         "setInterval(() => {"
         "  if (window.token && w) { w.location.href = window.token; window.token = ''; document.title = "
         "'sent'; }"
         "}, 100);"
         "window.scriptRan = true;</script></body></html>";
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
  // The click handler is there once the page's script has run; the document's load event is no
  // condition of it (on WebKitGTK 2.54 it did not come within the wait in some runs).
  ASSERT_TRUE(RunUntil([&] { return Evaluate(PageOf(window), "String(window.scriptRan)") == "true"; }))
      << Evaluate(PageOf(window), "document.readyState");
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
  WebKitWebView* warned = opened->View();
  ASSERT_TRUE(WaitForTitleOf(warned, kWarningTitle)) << TitleOf(warned);
  EXPECT_TRUE(opened->IsShown());

  // Even the way past's real address, navigated to by the opener's script, does nothing without the
  // user's own click or key on the warning.
  LetThePressDelayPass();
  ASSERT_TRUE(ClickElement(warned, "advanced"));
  ASSERT_TRUE(RunUntil([&] { return WarningRevealed(warned); })) << "a click on Advanced did nothing";
  const std::string way_past = Evaluate(warned, "document.getElementById('proceed').form.action");
  ASSERT_EQ(way_past.rfind("quorvel-failure://", 0), 0u) << way_past;
  // The user has even clicked the page (on its heading) since the way past showed.
  LetThePressDelayPass();
  ASSERT_TRUE(ClickElement(warned, "title"));
  ASSERT_EQ(Evaluate(PageOf(window), "window.token = '" + way_past + "'; 1"), "1");
  ASSERT_TRUE(window.WaitForTitle("sent")) << window.Title();
  RunUntil([] { return false; }, 1500);
  EXPECT_EQ(TitleOf(warned), kWarningTitle);
  EXPECT_EQ(site.Requests(), 0) << "a script's navigation to the way past continued";

  // Nor inside a click of the user's in the opener, a moment after the user pressed on the warning: the
  // engine sees the gesture, but the press behind it was not on the warning.
  ASSERT_EQ(Evaluate(PageOf(window), "window.sendTo = '" + way_past + "'; 1"), "1");
  ASSERT_TRUE(ClickElement(warned, "title"));
  ASSERT_TRUE(ClickElement(PageOf(window), "send"));
  ASSERT_TRUE(window.WaitForTitle("sent in a click")) << window.Title();
  RunUntil([] { return false; }, 1500);
  EXPECT_EQ(TitleOf(warned), kWarningTitle);
  EXPECT_EQ(site.Requests(), 0) << "the opener's form, sent in the user's click there, continued";

  // After all of it the site is still behind the warning, and was never asked for its page.
  window.Pane().NavigateTo(site.Url());
  ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
  EXPECT_EQ(site.Requests(), 0);
}

TEST(CertificatePageTest, ContinuesToASiteAtAnIpv6Address) {
  SelfSignedSite site("IP:::1", "listen [::1]:PORT ssl;");
  if (!site.running()) GTEST_SKIP() << "no IPv6 loopback to serve the site on";
  PaneWindow window;
  window.Pane().NavigateTo(site.Url("[::1]"));
  ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
  ASSERT_NO_FATAL_FAILURE(RevealWarningDetails(window));
  LetThePressDelayPass();
  PressWithKeyboard(window, "proceed");
  EXPECT_TRUE(window.WaitForTitle(kSelfSignedSiteTitle)) << window.Title();
  EXPECT_EQ(site.Requests(), 1);
}

// With libsoup 3 the engine opens a connection to the site ahead of each load the program asks for.
// When it refuses the site's certificate it gives that connection up, and a load that comes for it in
// that moment ends as "Operation was cancelled" without having been sent: measured on WebKitGTK 2.54, in
// one or two loads of ten of a site on loopback, and in none of three through a relay 150 ms away.
TEST(CertificatePageTest, EveryLoadOfANearUntrustedSiteIsWarnedAbout) {
  SelfSignedSite site;
  ASSERT_TRUE(site.running());
  LoopbackHttpServer other(LoopbackHttpServer::Routes{
      {"/other.html", test_support::Page("text/html; charset=utf-8",
                                         "<html><head><title>other</title></head><body></body></html>")}});
  PaneWindow window;
  for (int load = 0; load < 20; ++load) {
    window.Pane().NavigateTo(site.Url());
    ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << "load " << load << ": " << window.Title();
    window.Pane().NavigateTo(other.Url("/other.html"));
    ASSERT_TRUE(window.WaitForTitle("other")) << window.Title();
  }
  EXPECT_EQ(site.Requests(), 0);
  // One history entry for each load, however it went: behind the last page, the view's starting page
  // and the two addresses in turn.
  GList* behind =
      webkit_back_forward_list_get_back_list(webkit_web_view_get_back_forward_list(PageOf(window)));
  EXPECT_EQ(g_list_length(behind), 40u);
  g_list_free(behind);
}

// The run that learns HSTS from a site and is then warned about a host under it: its addresses, set by
// the test below. The site has a name in ASCII and one in Chinese (中文.localhost, which the engine
// reports in its ASCII form and lists under HSTS in Unicode).
constexpr char kHstsSite[] = "QUORVEL_TEST_HSTS_SITE";
constexpr char kHstsHost[] = "QUORVEL_TEST_HSTS_HOST";
constexpr char kHstsChineseSite[] = "QUORVEL_TEST_HSTS_CHINESE_SITE";
constexpr char kHstsChineseHost[] = "QUORVEL_TEST_HSTS_CHINESE_HOST";
constexpr char kChineseName[] = "xn--fiq228c.localhost";  // 中文.localhost

TEST(CertificatePageTest, AHostUnderHstsOffersNoWayPast) {
  // A site that tells the engine to reach it, and the names below it, over a trusted connection only.
  SelfSignedSite site("DNS:hsts.localhost,DNS:*.hsts.localhost,DNS:xn--fiq228c.localhost,DNS:*.xn--fiq228c.localhost",
                      "add_header Strict-Transport-Security \"max-age=3600; includeSubDomains\" always;");
  ASSERT_TRUE(site.running());
  // The engine keeps what it learns in the run's own data folder, gone with the test.
  const test_support::TempDirectory data;
  std::optional<std::string> data_home, cache_home;
  if (const char* value = std::getenv("XDG_DATA_HOME")) data_home = value;
  if (const char* value = std::getenv("XDG_CACHE_HOME")) cache_home = value;
  setenv("XDG_DATA_HOME", (data.path() + "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (data.path() + "cache").c_str(), 1);
  setenv(kHstsSite, site.Url("hsts.localhost").c_str(), 1);
  setenv(kHstsHost, site.Url("a.hsts.localhost").c_str(), 1);
  setenv(kHstsChineseSite, site.Url(kChineseName).c_str(), 1);
  setenv(kHstsChineseHost, site.Url(std::string("www.") + kChineseName).c_str(), 1);
  const auto run = test_support::RunProgram("/proc/self/exe", {"--gtest_filter=CertificateUnderHsts.*"},
                                            std::chrono::seconds(90));
  for (const char* name : {kHstsSite, kHstsHost, kHstsChineseSite, kHstsChineseHost}) unsetenv(name);
  data_home ? setenv("XDG_DATA_HOME", data_home->c_str(), 1) : unsetenv("XDG_DATA_HOME");
  cache_home ? setenv("XDG_CACHE_HOME", cache_home->c_str(), 1) : unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
  // The two pages the run continued to, before it knew; none for the hosts under HSTS.
  EXPECT_EQ(site.Requests(), 2);
}

// Run by the test above, skipped otherwise.
TEST(CertificateUnderHsts, TheWarningForAHostTheEngineHoldsUnderHstsHasNoWayPast) {
  const char* site_address = std::getenv(kHstsSite);
  const char* held_address = std::getenv(kHstsHost);
  const char* chinese_site = std::getenv(kHstsChineseSite);
  const char* chinese_held = std::getenv(kHstsChineseHost);
  if (!site_address || !held_address || !chinese_site || !chinese_held)
    GTEST_SKIP() << "the run of CertificatePageTest.AHostUnderHsts...";
  PaneWindow window;
  WebKitWebView* view = PageOf(window);
  // Before each site said so, its warning has a way past, and its page tells the engine about HSTS.
  for (const char* address : {site_address, chinese_site}) {
    SCOPED_TRACE(address);
    window.Pane().NavigateTo(address);
    ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
    ASSERT_NO_FATAL_FAILURE(RevealWarningDetails(window));
    LetThePressDelayPass();
    PressWithKeyboard(window, "proceed");
    ASSERT_TRUE(window.WaitForTitle(kSelfSignedSiteTitle)) << window.Title();
  }

  // A host below each now gets the warning with its details, and no way past.
  for (const char* address : {held_address, chinese_held}) {
    SCOPED_TRACE(address);
    window.Pane().NavigateTo(address);
    ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
    ASSERT_NO_FATAL_FAILURE(RevealWarningDetails(window));
    EXPECT_EQ(ElementText(view, "proceed"), "no proceed");
    EXPECT_NE(ElementText(view, "no-way-past"), "no no-way-past");
    EXPECT_EQ(window.Url(), address);
  }
  // The Chinese host is named as the user knows it, not in its ASCII form.
  std::string shown = chinese_held;
  shown.replace(shown.find("xn--fiq228c"), std::strlen("xn--fiq228c"), "中文");
  EXPECT_EQ(ElementText(view, "address"), shown);
  EXPECT_NE(ElementText(view, "explanation").find("www.中文.localhost"), std::string::npos)
      << ElementText(view, "explanation");
}

}  // namespace
}  // namespace quorvel::testing
