/*
 * Decides what becomes of a followed link and words the texts the user reads about it.
 * ChooseAppLinkStep sorts the link by its scheme and unwraps it only when the user acted and no
 * application takes it. AppLinkNoticeText later reads the same AppLinkChoice to say why nothing
 * opened. Nothing here asks, opens or downloads: the caller acts on the returned step.
 */
#include "browser/links/app_link_rule.h"

#include <array>

#include "browser/common/ascii_text.h"
#include "browser/common/one_line.h"
#include "browser/common/program_schemes.h"
#include "browser/common/translation.h"

namespace quorvel {
namespace {

// What the engine shows or runs itself, and local files, which it decides about.
constexpr std::array<std::string_view, 7> kEngineSchemes = {"http", "https",      "about", "data",
                                                            "blob", "javascript", "file"};
}  // namespace

// The comparisons are exact, so the scheme must already be lower case, as LinkScheme gives it:
// "HTTP" would come out as kDesktop.
LinkOpener OpenerOfScheme(std::string_view scheme) {
  if (scheme.empty()) return LinkOpener::kEngine;
  for (const std::string_view own : kEngineSchemes) {
    if (scheme == own) return LinkOpener::kEngine;
  }
  if (scheme.starts_with(kProgramSchemePrefix)) return LinkOpener::kProgram;
  return LinkOpener::kDesktop;
}

std::string LinkScheme(std::string_view link) { return AsciiLower(link.substr(0, SchemeLength(link))); }

AppLinkChoice ChooseAppLinkStep(std::string_view link, bool users_action, bool has_application) {
  AppLinkChoice choice;
  choice.scheme = LinkScheme(link);
  if (OpenerOfScheme(choice.scheme) != LinkOpener::kDesktop) return choice;
  // Tested before the application, so a page acting by itself gets kNothing whether or not one is
  // installed.
  if (!users_action) {
    choice.step = AppLinkStep::kNothing;
    return choice;
  }
  if (has_application) {
    choice.step = AppLinkStep::kAskToOpen;
    return choice;
  }
  choice.wrapped = UnwrapDownloadLink(link);
  // There is no default: a result added without a case here would leave the step at
  // kLeaveToEngine. A mailto: link is kNotWrapped and ends in kTellNoApplication.
  switch (choice.wrapped.result) {
    case WrappedLink::Result::kNotWrapped:
      choice.step = AppLinkStep::kTellNoApplication;
      break;
    case WrappedLink::Result::kWebAddress:
      choice.step = AppLinkStep::kAskToDownload;
      break;
    case WrappedLink::Result::kNotBase64:
    case WrappedLink::Result::kNotItsForm:
    case WrappedLink::Result::kNotWebAddress:
      choice.step = AppLinkStep::kTellRefused;
      break;
  }
  return choice;
}

std::string OpenQuestionText(std::string_view application) {
  return FillIn(Translate("Open this link with %s?"), {application});
}

std::string DownloadQuestionText(std::string_view scheme) {
  // TRANSLATORS: %s is the scheme of a download program's link, such as "thunder".
  return FillIn(Translate("No application is set to open %s: links. Download the file this one leads to?"),
                {scheme});
}

std::string AppLinkNoticeText(const AppLinkChoice& choice) {
  const std::string_view scheme = choice.scheme;
  // Tested before the switch, because such a link's result is kNotWrapped, for which the switch
  // gives no text.
  if (choice.step == AppLinkStep::kTellNoApplication)
    return FillIn(Translate("No application is set to open %s: links."), {scheme});
  switch (choice.wrapped.result) {
    case WrappedLink::Result::kNotBase64:
      return FillIn(Translate("This %s: link cannot be downloaded: the address in it is not valid base64."),
                    {scheme});
    case WrappedLink::Result::kNotItsForm:
      return FillIn(Translate("This %s: link cannot be downloaded: it is not in the form of such links."),
                    {scheme});
    case WrappedLink::Result::kNotWebAddress:
      // The address comes out of the link and may hold control characters, which
      // UnwrapDownloadLink also reports under this result; hence OneLine.
      return FillIn(Translate("This %s: link cannot be downloaded: the address in it, %s, is not an http or "
                              "https address."),
                    {scheme, OneLine(choice.wrapped.address)});
    case WrappedLink::Result::kNotWrapped:
    case WrappedLink::Result::kWebAddress:
      break;
  }
  // Empty when there is nothing to tell, as for a link that wraps a web address.
  return {};
}

std::string LaunchFailedText(std::string_view application, std::string_view reason) {
  return FillIn(Translate("%s could not be started: %s"), {application, OneLine(std::string(reason))});
}

}  // namespace quorvel
