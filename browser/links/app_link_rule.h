#pragma once

#include <string>
#include <string_view>

#include "browser/links/wrapped_link.h"

namespace quorvel {

// Who opens a link a page follows, by its scheme (lower case). The engine shows the web's pages and
// its own (http, https, about, data, blob, javascript) and decides about local files (file, which it
// refuses a site); the program's own schemes (quorvel-...) are its own pages' buttons. Every other
// scheme belongs to another application (mail, chat, a torrent or download program): the desktop
// names the one that opens it.
enum class LinkOpener { kEngine, kProgram, kDesktop };
LinkOpener OpenerOfScheme(std::string_view scheme);

// The scheme of a link as the engine reports it, in lower case; empty when it has none.
std::string LinkScheme(std::string_view link);

// What the program does with a link that goes to another application.
enum class AppLinkStep {
  kLeaveToEngine,      // not such a link: the engine (or the program's page) decides
  kNothing,            // no click or key of the user's behind it: the page stays, nothing asked
  kAskToOpen,          // "Open this link with APPLICATION?"
  kAskToDownload,      // a download manager's link with no application for it: download what it wraps?
  kTellNoApplication,  // a bar above the page: no application opens such links
  kTellRefused,        // a bar above the page: the download manager's link cannot be downloaded, and why
};

struct AppLinkChoice {
  AppLinkStep step = AppLinkStep::kLeaveToEngine;
  std::string scheme;
  WrappedLink wrapped;  // for a download manager's link
};

// The choice for `link`, followed in a page: `users_action` when it was the user's own click or key
// (the engine saw the gesture and the page's allowance had one left, common/page_allowance.h);
// `has_application` when the desktop names an application for its scheme. Such an application is
// always offered first; only without one does the program download a download manager's link itself.
AppLinkChoice ChooseAppLinkStep(std::string_view link, bool users_action, bool has_application);

// The texts the user reads, in the user's language (UTF-8).
// The question for kAskToOpen, naming the application as the desktop names it.
std::string OpenQuestionText(std::string_view application);
// The question for kAskToDownload.
std::string DownloadQuestionText(std::string_view scheme);
// The bar's text for kTellNoApplication and kTellRefused.
std::string AppLinkNoticeText(const AppLinkChoice& choice);
// The bar's text when the application could not be started; `reason` is the system's.
std::string LaunchFailedText(std::string_view application, std::string_view reason);

}  // namespace quorvel
