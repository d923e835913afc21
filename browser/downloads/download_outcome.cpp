#include "browser/downloads/download_outcome.h"

#include "browser/downloads/download_progress.h"

namespace quorvel {
namespace {

// Line breaks and other control characters would break the one line; trailing full stops and
// blanks would end it twice.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string Failed(const std::string& what, const std::string& detail) {
  const std::string reason = OneLine(detail);
  return "Failed: " + what + (reason.empty() ? "" : " (" + reason + ")") + "; nothing was saved";
}

}  // namespace

std::string OutcomeLine(const DownloadOutcome& outcome) {
  using Kind = DownloadOutcome::Kind;
  switch (outcome.kind) {
    case Kind::kSaved:
      return "Saved as " + OneLine(outcome.path);
    case Kind::kCancelled:
      return "Cancelled; nothing was saved";
    case Kind::kCutShort:
      return "Failed: the server closed the connection after " + ByteCountText(outcome.received) +
             (outcome.total ? " of " + ByteCountText(*outcome.total) : std::string()) + "; nothing was saved";
    case Kind::kNetworkFailed:
      return Failed("network error", outcome.detail);
    case Kind::kWriteFailed:
      return Failed("the file could not be written", outcome.detail);
    case Kind::kCannotCreate:
      return Failed("no file can be created in " + OneLine(outcome.path), outcome.detail);
    case Kind::kCannotPlace:
      return Failed("the file could not be saved as " + OneLine(outcome.path), outcome.detail);
  }
  return {};
}

}  // namespace quorvel
