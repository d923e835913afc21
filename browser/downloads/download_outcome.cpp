/*
 * Turns the way a download ended into one translated line for its row. OutcomeLine picks the
 * sentence by kind, and network, write and create failures go through Failed, which adds the
 * detail in brackets and says that nothing was saved. Paths and details pass through OneLine
 * before they enter a sentence.
 */
#include "browser/downloads/download_outcome.h"

#include "browser/common/translation.h"
#include "browser/downloads/download_problem.h"
#include "browser/downloads/download_progress.h"

namespace quorvel {
namespace {

// The test comes after OneLine, so a detail that is reduced to nothing leaves no empty brackets.
std::string Failed(const std::string& what, const std::string& detail) {
  const std::string reason = OneLine(detail);
  if (reason.empty()) return FillIn(Translate("Failed: %s; nothing was saved"), {what});
  return FillIn(Translate("Failed: %s (%s); nothing was saved"), {what, reason});
}

}  // namespace

std::string OutcomeLine(const DownloadOutcome& outcome) {
  using Kind = DownloadOutcome::Kind;
  switch (outcome.kind) {
    case Kind::kSaved:
      return FillIn(Translate("Saved as %s"), {OneLine(outcome.path)});
    case Kind::kCancelled:
      return Translate("Cancelled; nothing was saved");
    case Kind::kCutShort:
      // `total` may only be dereferenced below once this branch has dealt with an undeclared
      // length.
      if (!outcome.total) {
        return FillIn(Translate("Failed: the server closed the connection after %s; nothing was saved"),
                      {ByteCountText(outcome.received)});
      }
      return FillIn(Translate("Failed: the server closed the connection after %s of %s; nothing was saved"),
                    {ByteCountText(outcome.received), ByteCountText(*outcome.total)});
    case Kind::kNetworkFailed:
      return Failed(Translate("network error"), outcome.detail);
    case Kind::kWriteFailed:
      return Failed(Translate("the file could not be written"), outcome.detail);
    case Kind::kCannotCreate:
      return Failed(FillIn(Translate("no file can be created in %s"), {OneLine(outcome.path)}),
                    outcome.detail);
    case Kind::kCannotPlace:
      // A whole file still exists at `kept`, so this must not go through Failed, whose wording
      // denies that.
      if (!outcome.kept.empty()) {
        return FillIn(Translate("Failed: the file could not be saved as %s (%s); it is kept as %s"),
                      {OneLine(outcome.path), OneLine(outcome.detail), OneLine(outcome.kept)});
      }
      return Failed(FillIn(Translate("the file could not be saved as %s"), {OneLine(outcome.path)}),
                    outcome.detail);
  }
  return {};
}

}  // namespace quorvel
