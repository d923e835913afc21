// Which page a failed load gets, from the engine's error and the certificate's flags, and what the
// page is made of: the words for each failure, the certificate's problems, and outside text kept out
// of the markup.
#include "browser/errors/failure_page.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "browser/common/host_display.h"
#include "browser/errors/page_markup.h"

namespace quorvel {
namespace {

TEST(ChooseFailurePage, NamesTheFailureAndGivesNoPageToAStoppedLoad) {
  const struct {
    const char* domain;
    int code;
    FailurePage page;
  } cases[] = {
      // What the engine reports over libsoup 3: GIO's and the resolver's own errors.
      {"g-resolver-error-quark", 0, FailurePage::NotFound},  // NOT_FOUND
      {"g-resolver-error-quark", 1, FailurePage::NotFound},  // TEMPORARY_FAILURE, as offline
      {"g-io-error-quark", 28, FailurePage::NotFound},       // HOST_NOT_FOUND
      {"g-io-error-quark", 39, FailurePage::Refused},        // CONNECTION_REFUSED
      {"g-io-error-quark", 24, FailurePage::TimedOut},       // TIMED_OUT
      {"g-io-error-quark", 44, FailurePage::Cut},            // CONNECTION_CLOSED, a reset
      {"g-io-error-quark", 34, FailurePage::Cut},            // PARTIAL_INPUT, an answer cut short
      {"g-io-error-quark", 45, FailurePage::Cut},            // NOT_CONNECTED
      {"g-io-error-quark", 37, FailurePage::Other},          // HOST_UNREACHABLE
      {"g-io-error-quark", 19, FailurePage::Dropped},        // CANCELLED under the engine
      {"g-tls-error-quark", 2, FailurePage::Certificate},    // BAD_CERTIFICATE
      // libsoup 2's transport statuses, as the engine reports them.
      {"soup-http-error-quark", 2, FailurePage::NotFound},
      {"soup-http-error-quark", 4, FailurePage::Refused},
      {"soup-http-error-quark", 6, FailurePage::Certificate},
      {"soup-http-error-quark", 7, FailurePage::Cut},
      {"soup-http-error-quark", 1, FailurePage::None},
      // Stopped by the user, a newer load, a download or the program's refusal: no page.
      {"WebKitNetworkError", 302, FailurePage::None},  // CANCELLED: Escape, a new entry
      {"WebKitPolicyError", 102, FailurePage::None},   // FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE
      {"WebKitPolicyError", 101, FailurePage::None},   // CANNOT_SHOW_URI: a refused scheme
      {"WebKitPolicyError", 100, FailurePage::None},   // CANNOT_SHOW_MIME_TYPE: became a download
      {"WebKitDownloadError", 400, FailurePage::None},
      {"WebKitNetworkError", 399, FailurePage::Other},  // FAILED
      {"WebKitNetworkError", 301, FailurePage::Other},  // UNKNOWN_PROTOCOL
      {"an-unknown-quark", 39, FailurePage::Other},
      {"", 0, FailurePage::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseFailurePage(c.domain, c.code), c.page) << c.domain << " " << c.code;
  }
}

TEST(ChooseFailurePage, TellsAConnectionThatTimedOutFromOneCutOffByTheMessage) {
  constexpr char kChineseTimedOut[] = "连接超时";
  const struct {
    int code;
    const char* message;
    const char* local_timed_out;
    FailurePage page;
  } cases[] = {
      // libsoup 2 as measured: a connection attempt that got no answer, in English and in the C locale.
      {7, "Could not connect: Connection timed out", "", FailurePage::TimedOut},
      {7, "Could not connect: Connection timed out", kChineseTimedOut, FailurePage::TimedOut},
      // The engine's processes in Chinese give the system's Chinese text.
      {7, "Could not connect: 连接超时", kChineseTimedOut, FailurePage::TimedOut},
      {7, "Could not connect: 连接超时", "", FailurePage::Cut},
      // A reset or an answer cut short.
      {7, "Connection terminated unexpectedly", "", FailurePage::Cut},
      {7, "Error receiving data: Connection reset by peer", kChineseTimedOut, FailurePage::Cut},
      {7, "", "", FailurePage::Cut},
      // The words only count at the end, and only for an I/O error.
      {7, "Connection timed out, then cut", "", FailurePage::Cut},
      {4, "Could not connect: Connection timed out", "", FailurePage::Refused},
      {8, "Connection timed out", "", FailurePage::Cut},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseFailurePage("soup-http-error-quark", c.code, c.message, c.local_timed_out), c.page)
        << c.code << " " << c.message << " / " << c.local_timed_out;
  }
}

TEST(CertificateProblems, SaysEachFlagInAFixedOrder) {
  const struct {
    unsigned flags;
    std::vector<std::string> problems;
  } cases[] = {
      {1, {"It was issued by an unknown party or by the site itself."}},
      {2, {"It was made for another name than this site's."}},
      {4, {"It is not valid yet."}},
      {8, {"It has expired."}},
      {16, {"It has been revoked by its issuer."}},
      {32, {"It uses weak security."}},
      {64, {"It could not be checked."}},
      {0, {"It could not be checked."}},  // refused without a flag: still one reason
      {1 | 8, {"It was issued by an unknown party or by the site itself.", "It has expired."}},
      {8 | 2 | 1,
       {"It was issued by an unknown party or by the site itself.",
        "It was made for another name than this site's.", "It has expired."}},
      {128, {"It could not be checked."}},  // a flag GLib may add later
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CertificateProblems(c.flags), c.problems) << "flags " << c.flags;
  }
}

TEST(ChooseEndedPage, SaysWhyThePagesProcessEnded) {
  const struct {
    int reason;
    bool ended_for_this_page;
    FailurePage page;
  } cases[] = {
      {0, false, FailurePage::Crashed},        // WEBKIT_WEB_PROCESS_CRASHED
      {1, false, FailurePage::TooMuchMemory},  // EXCEEDED_MEMORY_LIMIT
      {2, true, FailurePage::Stopped},         // TERMINATED_BY_API: the user's Stop, for this page
      // The same, in a window the stopped page opened (or its opener): it was not the one stuck.
      {2, false, FailurePage::StoppedWithAnother},
      {7, false, FailurePage::Crashed},  // a reason a later engine adds
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseEndedPage(c.reason, c.ended_for_this_page), c.page)
        << "reason " << c.reason << (c.ended_for_this_page ? ", this page's" : ", another page's");
  }
}

TEST(DescribeFailure, NamesTheHostInWhatHappened) {
  const struct {
    FailurePage page;
    const char* title;
    const char* explanation;
  } cases[] = {
      {FailurePage::NotFound, "This site could not be found",
       "The name a.example could not be found on the network."},
      {FailurePage::Refused, "The site refused the connection", "a.example refused the connection."},
      {FailurePage::TimedOut, "The site did not answer in time", "a.example took too long to answer."},
      {FailurePage::Cut, "The connection was cut",
       "The connection to a.example ended before the page arrived."},
      {FailurePage::Certificate, "This site's security certificate is not trusted",
       "The certificate a.example presented cannot prove that you are talking to this site."},
      {FailurePage::Other, "This page could not be opened", "The page at a.example could not be opened."},
      {FailurePage::Stopped, "This page was stopped",
       "The page from a.example was not responding and was stopped."},
      {FailurePage::StoppedWithAnother, "This page was stopped",
       "The page from a.example was stopped because another page in the same process stopped responding."},
      {FailurePage::Crashed, "This page crashed", "The page from a.example ended unexpectedly."},
      {FailurePage::TooMuchMemory, "This page used too much memory",
       "The page from a.example was stopped because it used more memory than a page may use."},
  };
  for (const auto& c : cases) {
    const FailureWords words = DescribeFailure(c.page, "a.example");
    EXPECT_EQ(words.title, c.title);
    EXPECT_EQ(words.explanation, c.explanation);
    EXPECT_FALSE(words.advice.empty()) << c.title;
  }
}

TEST(AddressHost, TakesTheAuthorityWithoutAUser) {
  EXPECT_EQ(AddressHost("http://a.example/x?y#z"), "a.example");
  EXPECT_EQ(AddressHost("https://127.0.0.1:8443"), "127.0.0.1:8443");
  EXPECT_EQ(AddressHost("http://user:pw@a.example:81/"), "a.example:81");
  EXPECT_EQ(AddressHost("http://a.example?q=//b"), "a.example");
  EXPECT_EQ(AddressHost("about:blank"), "about:blank");
  EXPECT_EQ(AddressHost("http:///path"), "http:///path");
}

TEST(EscapeHtml, WritesEveryCharacterThatCanEndTextOrAnAttributeAsAReference) {
  EXPECT_EQ(EscapeHtml("<a href=\"x\" onclick='y'>&amp;</a>"),
            "&lt;a href=&quot;x&quot; onclick=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
  EXPECT_EQ(EscapeHtml("汉字 plain"), "汉字 plain");
  EXPECT_EQ(EscapeHtml(""), "");
}

// The characters that open or close markup: outside text that is kept as text adds none of them.
std::string MarkupCharacters(const std::string& html) {
  std::string marks;
  for (const char c : html) {
    if (c == '<' || c == '>' || c == '"' || c == '\'') marks += c;
  }
  return marks;
}

TEST(FailurePageHtml, KeepsTheAddressAndTheEnginesMessageAsText) {
  FailurePageInput input;
  input.page = FailurePage::Certificate;
  input.address = "https://a.example/\"><script>alert(1)</script><img src=x onerror=alert(2)>";
  input.engine_message = "Error resolving \"<iframe onclick='x'>\": Temporary failure";
  input.certificate_flags = 1 | 8;
  input.revealed = true;
  input.language = "zh-CN\"><script>";
  input.retry_action = "quorvel-page:retry\"><script>";
  input.proceed_action = "quorvel-page:proceed";
  const std::string html = FailurePageHtml(input);
  FailurePageInput plain = input;
  plain.address = "https://a.example/";
  plain.engine_message = "Error";
  plain.language = "zh-CN";
  plain.retry_action = "quorvel-page:retry";
  EXPECT_EQ(MarkupCharacters(html), MarkupCharacters(FailurePageHtml(plain)));
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("Error resolving &quot;&lt;iframe onclick=&#39;x&#39;&gt;&quot;"), std::string::npos);
  EXPECT_NE(html.find("action=\"quorvel-page:retry&quot;&gt;&lt;script&gt;\""), std::string::npos);
  // The host in the words is escaped too: it is cut from the address at the first '/'.
  EXPECT_NE(html.find("The certificate a.example presented"), std::string::npos);
}

// The engine reports an internationalised host in its ASCII form; the page names it as the user knows
// it, unless its letters could pass for another name.
TEST(FailurePageHtml, NamesAnInternationalisedHostInItsOwnLetters) {
  FailurePageInput input;
  input.page = FailurePage::Certificate;
  input.address = "https://www.xn--fiq228c.test:8443/xn--fiq228c";
  input.revealed = true;
  input.hsts = true;
  std::string html = FailurePageHtml(input);
  EXPECT_NE(html.find("The certificate www.中文.test:8443 presented"), std::string::npos);
  EXPECT_NE(html.find(">https://www.中文.test:8443/xn--fiq228c</p>"), std::string::npos);
  EXPECT_NE(html.find("www.中文.test:8443 asked to be reached only"), std::string::npos);
  EXPECT_EQ(html.find("xn--fiq228c.test"), std::string::npos);
  input.address = "https://xn--pple-43d.com/";
  html = FailurePageHtml(input);
  EXPECT_NE(html.find("The certificate xn--pple-43d.com presented"), std::string::npos);
}

TEST(FailurePageHtml, OffersAWayPastOnlyACertificateAndOnlyWithAnAction) {
  FailurePageInput input;
  input.address = "https://a.example/";
  input.retry_action = "quorvel-page:r";
  input.reveal_action = "quorvel-page:a";
  input.proceed_action = "quorvel-page:p";
  input.revealed = true;
  const struct {
    FailurePage page;
    bool with_proceed;
    bool proceed_shown;
  } cases[] = {
      {FailurePage::Certificate, true, true},
      {FailurePage::Certificate, false, false},
      {FailurePage::Refused, true, false},
      {FailurePage::NotFound, true, false},
  };
  for (const auto& c : cases) {
    input.page = c.page;
    input.proceed_action = c.with_proceed ? "quorvel-page:p" : "";
    const std::string html = FailurePageHtml(input);
    EXPECT_NE(html.find("<button id=\"retry\" type=\"submit\">Retry</button>"), std::string::npos);
    EXPECT_NE(html.find("action=\"quorvel-page:r\""), std::string::npos);
    EXPECT_EQ(html.find("id=\"proceed\"") != std::string::npos, c.proceed_shown) << static_cast<int>(c.page);
    EXPECT_EQ(html.find("<li>") != std::string::npos, c.page == FailurePage::Certificate);
  }
}

// The certificate warning's two steps, by the buttons each one has, in the order Tab reaches them.
std::vector<std::string> Buttons(const std::string& html) {
  std::vector<std::string> ids;
  for (auto at = html.find("<button id=\""); at != std::string::npos;
       at = html.find("<button id=\"", at + 1)) {
    const auto start = at + 12;
    ids.push_back(html.substr(start, html.find('"', start) - start));
  }
  return ids;
}

TEST(FailurePageHtml, TheCertificateWarningShowsItsDetailsAndTheWayPastOnlyOnceAsked) {
  FailurePageInput input;
  input.page = FailurePage::Certificate;
  input.address = "https://a.example/";
  input.engine_message = "Unacceptable TLS certificate";
  input.certificate_flags = 1;
  input.retry_action = "quorvel-page:r";
  input.reveal_action = "quorvel-page:a";
  input.proceed_action = "quorvel-page:p";
  const struct {
    bool revealed;
    bool hsts;
    bool back;
    std::vector<std::string> buttons;
    bool details;
  } cases[] = {
      {false, false, true, {"back", "retry", "advanced"}, false},
      {false, false, false, {"retry", "advanced"}, false},
      {false, true, true, {"back", "retry", "advanced"}, false},
      {true, false, true, {"back", "retry", "proceed"}, true},
      {true, false, false, {"retry", "proceed"}, true},
      {true, true, true, {"back", "retry"}, true},  // under HSTS: the details and no way past
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "revealed " << c.revealed << " hsts " << c.hsts << " back " << c.back);
    input.revealed = c.revealed;
    input.hsts = c.hsts;
    input.back_action = c.back ? "quorvel-page:b" : "";
    input.proceed_action = c.hsts ? "" : "quorvel-page:p";
    const std::string html = FailurePageHtml(input);
    EXPECT_EQ(Buttons(html), c.buttons);
    EXPECT_EQ(html.find("id=\"problems\"") != std::string::npos, c.details);
    EXPECT_EQ(html.find("Unacceptable TLS certificate") != std::string::npos, c.details);
    EXPECT_EQ(html.find("id=\"no-way-past\"") != std::string::npos, c.revealed && c.hsts);
    // Nothing is focused for the user: no autofocus, and the way past comes after the details.
    EXPECT_EQ(html.find("autofocus"), std::string::npos);
    if (c.details && !c.hsts) {
      EXPECT_LT(html.find("id=\"problems\""), html.find("id=\"proceed\""));
    }
  }
}

TEST(FailurePageHtml, NeedsNothingFromTheNetworkAndRunsNoScript) {
  FailurePageInput input;
  input.address = "https://127.0.0.1:1/";
  input.retry_action = "quorvel-page:r";
  input.back_action = "quorvel-page:b";
  input.reveal_action = "quorvel-page:a";
  input.proceed_action = "quorvel-page:p";
  const struct {
    FailurePage page;
    bool revealed;
  } cases[] = {
      {FailurePage::Refused, false}, {FailurePage::Certificate, false}, {FailurePage::Certificate, true}};
  for (const auto& c : cases) {
    input.page = c.page;
    input.revealed = c.revealed;
    const std::string html = FailurePageHtml(input);
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
    for (const char* reach : {"src=", "href=", "url(", "<script", "@import"}) {
      EXPECT_EQ(html.find(reach), std::string::npos) << reach << " in page " << static_cast<int>(c.page);
    }
    EXPECT_FALSE(std::regex_search(html, std::regex(" on[a-z]+=")))
        << "an event handler in page " << static_cast<int>(c.page);
  }
}

}  // namespace
}  // namespace quorvel
