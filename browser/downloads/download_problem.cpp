/*
 * Words a DownloadProblem as one translated clause. ProblemText chooses the sentence by kind:
 * values that belong to the sentence are put in with FillIn, while the words of a library or the
 * system go through WithWords, which can do without them.
 */
#include "browser/downloads/download_problem.h"

#include "browser/common/translation.h"

namespace quorvel {
namespace {

// Returns `what` alone when OneLine leaves nothing of the words, so a silent library never yields
// "the connection was cut ()".
std::string WithWords(const std::string& what, const std::string& words) {
  const std::string said = OneLine(words);
  if (said.empty()) return what;
  // TRANSLATORS: a download's problem, then the words of the library or the system in brackets.
  return FillIn(Translate("%s (%s)"), {what, said});
}

}  // namespace

std::string ProblemText(const DownloadProblem& problem) {
  using Kind = DownloadProblem::Kind;
  // These are for the sentences built with FillIn; WithWords is given the raw field because it
  // calls OneLine itself.
  const std::string first = OneLine(problem.first), second = OneLine(problem.second);
  switch (problem.kind) {
    case Kind::kNone:
      return {};
    case Kind::kConnectionCut:
      return WithWords(Translate("the connection was cut"), problem.first);
    case Kind::kStalled:
      return FillIn(Translate("no data came for %s s"), {first});
    case Kind::kCannotConnect:
      return WithWords(Translate("the server cannot be reached"), problem.first);
    case Kind::kServerBusy:
      return FillIn(Translate("the server is busy (%s)"), {first});
    case Kind::kServerRefused:
      return FillIn(Translate("the server answered %s"), {first});
    case Kind::kWrongRangeStart:
      // With `first` "0" and `second` "500" this reads "starts at byte 0 instead of byte 500", so
      // swapping the two would reverse the meaning.
      return FillIn(Translate("the server's answer starts at byte %s instead of byte %s"), {first, second});
    case Kind::kTotalChanged:
      return FillIn(Translate("the file's length changed from %s to %s bytes"), {first, second});
    case Kind::kUnreadableRange:
      return FillIn(Translate("the server's Content-Range \"%s\" cannot be read"), {first});
    case Kind::kBadLength:
      // An empty value has nothing to quote, so the sentence without quotation marks is used.
      if (first.empty()) return Translate("the server declared an impossible length");
      return FillIn(Translate("the server declared an impossible length \"%s\""), {first});
    case Kind::kNoRoom:
      // The sentence names no unit, so both values must arrive with theirs, unlike those of
      // kTotalChanged, whose sentence says "bytes" itself.
      return FillIn(Translate("%s more are needed and the disk has %s free"), {first, second});
    case Kind::kBodyTooLong:
      return FillIn(Translate("the server sent more than the %s bytes it declared"), {first});
    case Kind::kHeadTooLong:
      return FillIn(Translate("the server's answer has more than %s of headers"), {first});
    case Kind::kBadRedirect:
      return FillIn(Translate("the server sent it on to %s, which is no web address"), {first});
    case Kind::kTooManyRedirects:
      return FillIn(Translate("the server sent it on %s times"), {first});
    case Kind::kCodedAnswer:
      return FillIn(Translate("the server sent the file encoded (%s)"), {first});
    case Kind::kDiskFull:
      return Translate("the disk is full");
    case Kind::kWriteFailed:
      return WithWords(Translate("the file could not be written"), problem.first);
    case Kind::kCannotPlace:
      // Here `first` is the path inside the sentence, so the system's words come from `second`;
      // the other calls to WithWords take them from `first`.
      return WithWords(FillIn(Translate("the file could not be saved as %s"), {first}), problem.second);
    case Kind::kCertificate:
      return WithWords(Translate("the site's certificate is not accepted"), problem.first);
    case Kind::kInterrupted:
      return Translate("the program ended while it ran");
    case Kind::kFileChanged:
      return Translate("the file changed on the server");
    case Kind::kRangesIgnored:
      return Translate("the server cannot resume downloads");
    case Kind::kNotRepeatable:
      return FillIn(Translate("the site sent it for a form (%s)"), {first});
    case Kind::kAnswerDiffers:
      return FillIn(Translate("the server answers differently when asked again (%s)"), {first});
  }
  return {};
}

}  // namespace quorvel
