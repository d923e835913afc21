#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// What the program's page says about a load that failed. `None` is a load that was stopped (by the
// user, by a newer load, by a download or a refused address): it is no failure and gets no page.
// `Dropped` is a load the engine's network layer gave up before it reached the site, though nobody
// stopped it: it is loaded again (DroppedLoads), and gets the page for `Other` if that fails alike.
// The last four are a page whose process ended under it: stopped (this page did not answer), stopped
// with another page of the same process that did not answer, crashed, or ended by the engine for
// using more memory than a page may.
enum class FailurePage {
  None,
  Dropped,
  NotFound,
  Refused,
  TimedOut,
  Cut,
  Certificate,
  Other,
  Stopped,
  StoppedWithAnother,
  Crashed,
  TooMuchMemory
};

// The engine's error as it reports it: the name of the error's domain (`g_quark_to_string`) and the
// code within it. The codes are GLib's and WebKitGTK's; the toolkit layer checks them at compile time.
//
// libsoup 2 reports a connection that timed out and one cut off alike, as an I/O error; only its
// message, which ends with the system's text for the error, tells them apart. `local_timed_out` is
// that text in the language the engine's processes run in (they share the program's environment).
FailurePage ChooseFailurePage(std::string_view domain, int code, std::string_view message = {},
                              std::string_view local_timed_out = {});

// The page for a page process that ended, by the engine's reason (WebKitWebProcessTerminationReason:
// 0 crashed, 1 exceeded the memory limit, 2 ended by the program). The program ends a process for one
// view's page (`ended_for_this_page`); the other views it held (windows that page opened, or the one
// that opened it) lose their pages with it.
FailurePage ChooseEndedPage(int reason, bool ended_for_this_page);

// The certificate's problems as GTlsCertificateFlags reports them, one plain sentence each in the
// user's language, in a fixed order; a certificate with no known flag still gets one sentence.
std::vector<std::string> CertificateProblems(unsigned flags);

// The page's words in the user's language.
struct FailureWords {
  std::string title;        // the heading and the document's title
  std::string explanation;  // what happened, naming the host
  std::string advice;       // what the user may do
};
FailureWords DescribeFailure(FailurePage page, std::string_view host);

}  // namespace quorvel
