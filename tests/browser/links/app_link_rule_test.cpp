// Links to other applications: who opens a link by its scheme, and what the program does with one
// that goes to another application, by whether it was the user's action, whether the desktop names
// an application for it and, for a download manager's link, what it wraps.
#include "browser/links/app_link_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// Names are compared whole: "httpx" and "quorvel" go to the desktop although they begin like
// "http" or "quorvel-failure" does. The empty scheme belongs to the engine, which matters because
// LinkScheme returns "" for a link without a usable scheme. A name that is in neither the engine's
// nor the program's group falls to the desktop, so a new internal scheme needs a row here and its
// own place in the rule.
TEST(OpenerOfScheme, TheWebsAndTheEnginesOwnStayWithTheEngineTheProgramsWithItAndTheRestGoToTheDesktop) {
  const std::vector<std::pair<std::string, LinkOpener>> cases = {
      {"http", LinkOpener::kEngine},
      {"https", LinkOpener::kEngine},
      {"about", LinkOpener::kEngine},
      {"data", LinkOpener::kEngine},
      {"blob", LinkOpener::kEngine},
      {"javascript", LinkOpener::kEngine},
      {"file", LinkOpener::kEngine},
      {"", LinkOpener::kEngine},
      {"quorvel-failure", LinkOpener::kProgram},
      {"tencent", LinkOpener::kDesktop},
      {"mailto", LinkOpener::kDesktop},
      {"magnet", LinkOpener::kDesktop},
      {"thunder", LinkOpener::kDesktop},
      {"ftp", LinkOpener::kDesktop},
      {"ed2k", LinkOpener::kDesktop},
      {"httpx", LinkOpener::kDesktop},
      {"quorvel", LinkOpener::kDesktop},
  };
  // The scheme in the message tells which row failed, since the loop goes on after a mismatch.
  for (const auto& [scheme, opener] : cases) EXPECT_EQ(OpenerOfScheme(scheme), opener) << scheme;
}

TEST(LinkScheme, IsTheNameBeforeTheFirstColonInLowerCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"tencent://message/?uin=1", "tencent"},
      {"MailTo:a@b.example", "mailto"},
      {"svn+ssh://x", "svn+ssh"},
      {"magnet:?xt=urn:btih:00", "magnet"},
      {"1http://x", ""},
      {"no scheme", ""},
      {"", ""},
      {":x", ""},
  };
  for (const auto& [link, scheme] : cases) EXPECT_EQ(LinkScheme(link), scheme) << link;
}

// These links serve both the table of steps and the table of texts, so changing one also changes
// the sentences expected at the end of the file. This one wraps an address of the web between
// thunder's marks, which have to be taken off before the address is used.
constexpr char kThunder[] =
    "thunder://QUFodHRwOi8vZGwuZXhhbXBsZS9jbGllbnQuZXhlWlo=";  // http://dl.example/client.exe
// Unwraps properly, but to an ftp address, so it reaches the refusal for the kind of address and
// not the one for a broken code.
constexpr char kThunderFtp[] = "thunder://QUFmdHA6Ly9kbC5leGFtcGxlL2NsaWVudC5leGVaWg==";  // ftp://...
// The "*" is outside the base64 alphabet, so decoding fails before marks or address are looked at.
constexpr char kThunderBad[] = "thunder://QUFodHRw*i8v";
// The same address as in kThunder, but this kind has no marks around it.
constexpr char kQqdl[] = "qqdl://aHR0cDovL2RsLmV4YW1wbGUvY2xpZW50LmV4ZQ==";

// One row of the decision: the three inputs of ChooseAppLinkStep, then the step and the unwrapping
// result that must come out.
struct ChoiceCase {
  std::string link;
  bool users_action;
  bool has_application;
  AppLinkStep step;
  // The default lets rows leave this out, and it is a real expectation: a thunder link also
  // reports kNotWrapped when an application takes it or the page itself opened it. Only a link the
  // user followed, with no application for it, shows what it wraps.
  WrappedLink::Result wrapped = WrappedLink::Result::kNotWrapped;
};

// The rows fix which condition wins. A scheme of the engine or the program is left to the engine
// whatever the two flags say; otherwise a link the user did not follow leads to nothing; then an
// application, if there is one, is offered; only then does the wrapped address count. So kThunder
// gives kNothing for the page, kAskToOpen for the user with an application, and kAskToDownload for
// the user without one.
TEST(ChooseAppLinkStep, AsksOnlyForTheUsersActionOffersTheApplicationFirstAndDownloadsAWrappedWebAddress) {
  using S = AppLinkStep;
  using W = WrappedLink::Result;
  const std::vector<ChoiceCase> cases = {
      // the link, whether the user followed it, whether an application takes it, the step, what it wraps
      {"tencent://message/?uin=123", true, true, S::kAskToOpen},
      {"tencent://message/?uin=123", true, false, S::kTellNoApplication},
      {"tencent://message/?uin=123", false, true, S::kNothing},
      {"tencent://message/?uin=123", false, false, S::kNothing},
      {"mailto:gm@site.example", true, true, S::kAskToOpen},
      {"mailto:gm@site.example", true, false, S::kTellNoApplication},
      {"magnet:?xt=urn:btih:0123456789abcdef", true, true, S::kAskToOpen},
      {"magnet:?xt=urn:btih:0123456789abcdef", false, true, S::kNothing},
      // A download manager's link: its application first; without one, the address it wraps, when
      // that is an address of the web; otherwise refused, with the reason.
      {kThunder, true, true, S::kAskToOpen},
      {kThunder, true, false, S::kAskToDownload, W::kWebAddress},
      {kThunder, false, false, S::kNothing},
      {kThunder, false, true, S::kNothing},
      {kQqdl, true, false, S::kAskToDownload, W::kWebAddress},
      {kThunderFtp, true, false, S::kTellRefused, W::kNotWebAddress},
      {kThunderFtp, true, true, S::kAskToOpen},
      {kThunderBad, true, false, S::kTellRefused, W::kNotBase64},
      {kThunderBad, false, false, S::kNothing},
      // Never handed on: the web's and the engine's own, local files, the program's own pages.
      {"http://site.example/", true, true, S::kLeaveToEngine},
      {"https://site.example/", false, false, S::kLeaveToEngine},
      {"javascript:alert(1)", true, true, S::kLeaveToEngine},
      {"data:text/html,x", true, true, S::kLeaveToEngine},
      {"blob:http://site.example/1", true, true, S::kLeaveToEngine},
      {"about:blank", true, true, S::kLeaveToEngine},
      {"file:///etc/passwd", true, true, S::kLeaveToEngine},
      {"FILE:///etc/passwd", true, true, S::kLeaveToEngine},
      {"quorvel-failure://0123/retry", true, true, S::kLeaveToEngine},
  };
  for (const auto& c : cases) {
    // Whether an application exists is passed in, so the result does not depend on what is
    // installed where the test runs.
    const AppLinkChoice choice = ChooseAppLinkStep(c.link, c.users_action, c.has_application);
    // The same link stands in several rows, so the message needs both flags to name the row.
    const std::string where = c.link + (c.users_action ? ", the user's" : ", the page's") +
                              (c.has_application ? ", with an application" : ", with none");
    // As plain numbers, a mismatch prints readable values without a printer for the enums.
    EXPECT_EQ(static_cast<int>(choice.step), static_cast<int>(c.step)) << where;
    EXPECT_EQ(static_cast<int>(choice.wrapped.result), static_cast<int>(c.wrapped)) << where;
  }
  // The table compares only the result of the unwrapping, so the address to download is checked
  // here, without its marks.
  EXPECT_EQ(ChooseAppLinkStep(kThunder, true, false).wrapped.address, "http://dl.example/client.exe");
  // The scheme in the choice is already in lower case, ready for the texts shown to the user.
  EXPECT_EQ(ChooseAppLinkStep("TENCENT://x", true, true).scheme, "tencent");
}

// The notices are built from the choice alone: step and unwrapping result pick the sentence,
// scheme and address fill it in.
TEST(AppLinkTexts, NameTheApplicationTheSchemeAndWhyALinkWasRefused) {
  EXPECT_EQ(OpenQuestionText("QQ"), "Open this link with QQ?");
  EXPECT_EQ(DownloadQuestionText("thunder"),
            "No application is set to open thunder: links. Download the file this one leads to?");
  EXPECT_EQ(AppLinkNoticeText(ChooseAppLinkStep("ed2k://|file|a|1|0|/", true, false)),
            "No application is set to open ed2k: links.");
  EXPECT_EQ(AppLinkNoticeText(ChooseAppLinkStep(kThunderBad, true, false)),
            "This thunder: link cannot be downloaded: the address in it is not valid base64.");
  // Here the base64 is valid but the marks of a flashget link are not around it, which gives a
  // different reason than a code that cannot be decoded.
  EXPECT_EQ(AppLinkNoticeText(ChooseAppLinkStep("flashget://QUFaWg==", true, false)),
            "This flashget: link cannot be downloaded: it is not in the form of such links.");
  EXPECT_EQ(AppLinkNoticeText(ChooseAppLinkStep(kThunderFtp, true, false)),
            "This thunder: link cannot be downloaded: the address in it, ftp://dl.example/client.exe, is not "
            "an http or https address.");
  // Outside words stay on the bar's one line.
  EXPECT_EQ(AppLinkNoticeText(ChooseAppLinkStep("thunder://QUFmdHA6Ly9kbC5leGFtcGxlL2EKYlpa", true, false)),
            "This thunder: link cannot be downloaded: the address in it, ftp://dl.example/a b, is not an http or "
            "https address.");
  EXPECT_EQ(LaunchFailedText("QQ", "No such file"), "QQ could not be started: No such file");
  // The line break inside the reason becomes a blank and its final full stop is dropped, while a
  // reason without either, as in the line before, passes unchanged.
  EXPECT_EQ(LaunchFailedText("QQ", "Failed to execute\nchild process."), "QQ could not be started: Failed to execute child process");
}

}  // namespace
}  // namespace quorvel
