// The program's page for a failed load follows the desktop's language as the program's other texts
// do: each text is read back from the page, in Chinese and in English.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>
#include <wx/translation.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/search_application.h"
#include "tests/browser_gui/downloads/downloads_test_support.h"
#include "tests/browser_gui/errors/failure_page_driver.h"
#include "tests/browser_gui/errors/self_signed_site.h"
#include "tests/browser_gui/page_script.h"
#include "tests/browser_gui/pane_window.h"
#include "tests/browser_gui/run_until.h"
#include "tests/support/refusing_port.h"

namespace quorvel::testing {
namespace {

std::string Read(WebKitWebView* view, const std::string& script) { return Evaluate(view, script); }
// Each case loads two failures in a new window, a refused connection and then an untrusted
// certificate, and compares the words read from the page. The guard that brings English back runs
// even when an ASSERT leaves the test early; its pointer is a dummy 1 because unique_ptr skips the
// deleter for null.
TEST(FailurePageLanguage, ThePagesWordsFollowTheDesktop) {
  // LANGUAGE picks the texts in the first case and is empty in the second, where LANG alone
  // decides. In the third, LANG=C makes gettext ignore LANGUAGE, so zh_CN still gives English.
  const struct {
    const char* lang;
    const char* language;
    const char* tag;
    const char* refused_title;
    const char* refused_explanation;  // after "127.0.0.1:PORT"
    const char* retry;
    const char* certificate_title;
    const char* advanced;
    const char* problem;
    const char* proceed;
  } cases[] = {
      {"C.UTF-8", "zh_CN", "zh-CN", "网站拒绝了连接", " 拒绝了连接。", "重试", "此网站的安全证书不受信任",
       "高级", "它由不明机构签发，或由网站自己签发。", "仍然继续访问此网站"},
      {"zh_TW.UTF-8", "", "zh-TW", "網站拒絕了連線", " 拒絕了連線。", "重試", "此網站的安全憑證不受信任",
       "進階", "它由不明機構簽發，或由網站自己簽發。", "仍要繼續前往此網站"},
      {"C", "zh_CN", "en", "The site refused the connection", " refused the connection.", "Retry",
       "This site's security certificate is not trusted", "Advanced",
       "It was issued by an unknown party or by the site itself.", "Continue to this site anyway"},
  };
  SelfSignedSite site;
  ASSERT_TRUE(site.running());
  // The tests after this one run in English, however this one ends.
  const std::unique_ptr<void, void (*)(void*)> english_after(reinterpret_cast<void*>(1),
                                                             [](void*) { SetLanguageEnvironment("C", ""); });
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("LANG=") + c.lang + " LANGUAGE=" + c.language);
    // Comes before the window is made, so that nothing in it is built in the previous case's
    // language.
    SetLanguageEnvironment(c.lang, c.language);
    PaneWindow window;
    WebKitWebView* view = WEBKIT_WEB_VIEW(window.View().GetNativeBackend());

    test_support::RefusingPort refusing;
    window.Pane().NavigateTo("http://127.0.0.1:" + std::to_string(refusing.port()) + "/");
    // The title shows that the failure page is up; the elements are read only after that.
    ASSERT_TRUE(window.WaitForTitle(c.refused_title)) << window.Title();
    EXPECT_EQ(ElementText(view, "title"), c.refused_title);
    EXPECT_EQ(ElementText(view, "explanation"),
              "127.0.0.1:" + std::to_string(refusing.port()) + c.refused_explanation);
    EXPECT_EQ(ElementText(view, "retry"), c.retry);
    EXPECT_EQ(Read(view, "document.documentElement.lang"), c.tag);

    window.Pane().NavigateTo(site.Url());
    // This title differs from the refused one, so the page before cannot satisfy the wait.
    ASSERT_TRUE(window.WaitForTitle(c.certificate_title)) << window.Title();
    EXPECT_EQ(ElementText(view, "retry"), c.retry);
    EXPECT_EQ(ElementText(view, "advanced"), c.advanced);
    // The details and the way past, once the user asks for them.
    LetThePressDelayPass();
    PressWithKeyboard(window, "advanced");
    // The details appear some time after the key press, so the text is polled rather than read
    // once.
    ASSERT_TRUE(RunUntil([&] { return ElementText(view, "problems") == c.problem; }))
        << ElementText(view, "problems");
    EXPECT_EQ(ElementText(view, "proceed"), c.proceed);
  }
}

}  // namespace
}  // namespace quorvel::testing
