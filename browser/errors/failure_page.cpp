#include "browser/errors/failure_page.h"

#include "browser/common/translation.h"

namespace quorvel {
namespace {

// Domain names as the engine's libraries register them.
constexpr std::string_view kWebKitNetwork = "WebKitNetworkError";
constexpr std::string_view kWebKitPolicy = "WebKitPolicyError";
constexpr std::string_view kWebKitDownload = "WebKitDownloadError";
constexpr std::string_view kGio = "g-io-error-quark";
constexpr std::string_view kResolver = "g-resolver-error-quark";
constexpr std::string_view kTls = "g-tls-error-quark";
constexpr std::string_view kSoupHttp = "soup-http-error-quark";

// libsoup 3 passes GIO's own errors through, and the engine reports them as they are (measured on
// WebKitGTK 2.54: a refused port is CONNECTION_REFUSED, "Could not connect to 127.0.0.1: Connection
// refused"; a reset is CONNECTION_CLOSED, "Error receiving data: Connection reset by peer"; an unknown
// name is the resolver's NOT_FOUND). libsoup 2's come as its own statuses (FromSoupStatus).
//
// The engine stops a load of its own as its own CANCELLED; GIO's comes from libsoup 3 when the
// connection the engine opened to the site ahead of the load is handed to the load already cancelled:
// the engine gives that connection up when it refuses the site's certificate, and a load that comes
// for it in that moment ends without having been sent (measured on WebKitGTK 2.54: one or two loads
// in ten of a site on loopback whose certificate is refused).
FailurePage FromGio(int code) {
  switch (code) {
    case 19:  // G_IO_ERROR_CANCELLED
      return FailurePage::Dropped;
    case 24:  // G_IO_ERROR_TIMED_OUT
      return FailurePage::TimedOut;
    case 28:  // G_IO_ERROR_HOST_NOT_FOUND
      return FailurePage::NotFound;
    case 39:  // G_IO_ERROR_CONNECTION_REFUSED
      return FailurePage::Refused;
    case 34:  // G_IO_ERROR_PARTIAL_INPUT
    case 44:  // G_IO_ERROR_CONNECTION_CLOSED (BROKEN_PIPE)
    case 45:  // G_IO_ERROR_NOT_CONNECTED
      return FailurePage::Cut;
    default:
      return FailurePage::Other;
  }
}

// glibc's text for ETIMEDOUT, which the engine's message carries when its processes run in English or
// in the C locale.
constexpr std::string_view kTimedOutText = "Connection timed out";

bool SaysTimedOut(std::string_view message, std::string_view local_timed_out) {
  return message.ends_with(kTimedOutText) || (!local_timed_out.empty() && message.ends_with(local_timed_out));
}

// libsoup 2's transport statuses, which the engine reports as errors of libsoup's HTTP domain (measured:
// a refused port is CANT_CONNECT, "Could not connect: Connection refused"; a connection attempt that
// timed out is IO_ERROR, "Could not connect: Connection timed out").
FailurePage FromSoupStatus(int code, std::string_view message, std::string_view local_timed_out) {
  switch (code) {
    case 1:  // SOUP_STATUS_CANCELLED
      return FailurePage::None;
    case 2:  // SOUP_STATUS_CANT_RESOLVE
    case 3:  // SOUP_STATUS_CANT_RESOLVE_PROXY
      return FailurePage::NotFound;
    case 4:  // SOUP_STATUS_CANT_CONNECT
    case 5:  // SOUP_STATUS_CANT_CONNECT_PROXY
      return FailurePage::Refused;
    case 6:  // SOUP_STATUS_SSL_FAILED
      return FailurePage::Certificate;
    case 7:  // SOUP_STATUS_IO_ERROR
      return SaysTimedOut(message, local_timed_out) ? FailurePage::TimedOut : FailurePage::Cut;
    case 8:  // SOUP_STATUS_MALFORMED
      return FailurePage::Cut;
    default:
      return FailurePage::Other;
  }
}

}  // namespace

FailurePage ChooseFailurePage(std::string_view domain, int code, std::string_view message,
                              std::string_view local_timed_out) {
  if (domain == kWebKitNetwork) return code == 302 ? FailurePage::None : FailurePage::Other;  // CANCELLED
  // A refused address, a response that became a download, a load replaced by another: the program or
  // the user decided, the page that stays is the right one.
  if (domain == kWebKitPolicy || domain == kWebKitDownload) return FailurePage::None;
  if (domain == kGio) return FromGio(code);
  if (domain == kResolver) return FailurePage::NotFound;
  if (domain == kTls) return FailurePage::Certificate;
  if (domain == kSoupHttp) return FromSoupStatus(code, message, local_timed_out);
  return FailurePage::Other;
}

FailurePage ChooseEndedPage(int reason, bool ended_for_this_page) {
  switch (reason) {
    case 1:  // WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
      return FailurePage::TooMuchMemory;
    case 2:  // WEBKIT_WEB_PROCESS_TERMINATED_BY_API
      return ended_for_this_page ? FailurePage::Stopped : FailurePage::StoppedWithAnother;
    default:  // WEBKIT_WEB_PROCESS_CRASHED, and any reason a later engine adds
      return FailurePage::Crashed;
  }
}

std::vector<std::string> CertificateProblems(unsigned flags) {
  std::vector<std::string> problems;
  // A certificate the site made for itself is signed by no known party: GLib reports both alike.
  if (flags & (1u << 0))
    problems.push_back(Translate("It was issued by an unknown party or by the site itself."));
  if (flags & (1u << 1)) problems.push_back(Translate("It was made for another name than this site's."));
  if (flags & (1u << 2)) problems.push_back(Translate("It is not valid yet."));
  if (flags & (1u << 3)) problems.push_back(Translate("It has expired."));
  if (flags & (1u << 4)) problems.push_back(Translate("It has been revoked by its issuer."));
  if (flags & (1u << 5)) problems.push_back(Translate("It uses weak security."));
  if (problems.empty() || (flags & (1u << 6))) problems.push_back(Translate("It could not be checked."));
  return problems;
}

FailureWords DescribeFailure(FailurePage page, std::string_view host) {
  const std::string name(host);
  switch (page) {
    case FailurePage::NotFound:
      return {Translate("This site could not be found"),
              FillIn(Translate("The name %s could not be found on the network."), {name}),
              Translate("Check the address, or try again later: the site may be down.")};
    case FailurePage::Refused:
      return {Translate("The site refused the connection"),
              FillIn(Translate("%s refused the connection."), {name}),
              Translate("The site may be down or starting up. Try again later.")};
    case FailurePage::TimedOut:
      return {Translate("The site did not answer in time"),
              FillIn(Translate("%s took too long to answer."), {name}),
              Translate("The site may be busy or down. Try again later.")};
    case FailurePage::Cut:
      return {Translate("The connection was cut"),
              FillIn(Translate("The connection to %s ended before the page arrived."), {name}),
              Translate("Try again: the next attempt may get through.")};
    case FailurePage::Certificate:
      return {
          Translate("This site's security certificate is not trusted"),
          FillIn(Translate("The certificate %s presented cannot prove that you are talking to this site."),
                 {name}),
          Translate("Someone may be trying to pass for the site to read what you send it.")};
    case FailurePage::Stopped:
      return {Translate("This page was stopped"),
              FillIn(Translate("The page from %s was not responding and was stopped."), {name}),
              Translate("Retry to open it again.")};
    case FailurePage::StoppedWithAnother:
      return {Translate("This page was stopped"),
              FillIn(Translate("The page from %s was stopped because another page in the same process "
                               "stopped responding."),
                     {name}),
              Translate("Retry to open it again.")};
    case FailurePage::Crashed:
      return {Translate("This page crashed"),
              FillIn(Translate("The page from %s ended unexpectedly."), {name}),
              Translate("Retry to open it again.")};
    case FailurePage::TooMuchMemory:
      return {
          Translate("This page used too much memory"),
          FillIn(Translate("The page from %s was stopped because it used more memory than a page may use."),
                 {name}),
          Translate("Retry to open it again. If it happens again, the site is at fault.")};
    case FailurePage::Other:
    case FailurePage::None:
    case FailurePage::Dropped:
      break;
  }
  return {Translate("This page could not be opened"),
          FillIn(Translate("The page at %s could not be opened."), {name}), Translate("Try again later.")};
}

}  // namespace quorvel
