/*
 * Turns a download's facts into the one translated line of its row. RowLine returns straight away
 * for the phases in which no bytes flow. For the two running ones it builds the line in stages:
 * progress and rate, the time left if it can be told, then a remark.
 */
#include "browser/downloads/row_text.h"

#include <cmath>

#include "browser/common/translation.h"
#include "browser/downloads/download_progress.h"

namespace quorvel {

std::optional<std::string> TimeLeftText(std::uint64_t received, std::optional<std::uint64_t> total,
                                        std::optional<double> bytes_per_second) {
  // More bytes than the total would make the unsigned subtraction below wrap round to a huge
  // number.
  if (!total || !bytes_per_second || *bytes_per_second <= 0 || received > *total) return std::nullopt;
  // Rounded up, so 100 bytes at 30 a second read as 4 s and never as 0 s while bytes are missing.
  const double seconds = std::ceil(static_cast<double>(*total - received) / *bytes_per_second);
  // Also keeps a tiny rate from giving a number too large for the cast below.
  if (seconds > 99 * 3600) return std::nullopt;
  const auto whole = static_cast<std::uint64_t>(seconds);
  if (whole < 60) return FillIn(Translate("%s s left"), {std::to_string(whole)});
  // Minutes round up too: 61 s gives 2 min, and 3541 s gives 60, shown as 1 h 0 min.
  const std::uint64_t minutes = (whole + 59) / 60;
  if (minutes < 60) return FillIn(Translate("%s min left"), {std::to_string(minutes)});
  return FillIn(Translate("%s h %s min left"), {std::to_string(minutes / 60), std::to_string(minutes % 60)});
}

std::string RowLine(const RowFacts& facts) {
  using Phase = RowFacts::Phase;
  const std::string amount = ProgressText(facts.received, facts.total, std::nullopt);
  const std::string reason = ProblemText(facts.problem);
  switch (facts.phase) {
    case Phase::kConnecting:
      return FillIn(Translate("Connecting: %s"), {amount});
    case Phase::kPaused:
      return FillIn(Translate("Paused: %s"), {amount});
    case Phase::kWaiting:
      return FillIn(Translate("Resuming in %s s (%s): %s"),
                    {std::to_string(facts.seconds_to_retry), reason, amount});
    case Phase::kStopped:
      // Without a reason the other wording would show empty brackets.
      if (reason.empty()) return FillIn(Translate("Stopped: %s kept"), {amount});
      return FillIn(Translate("Stopped (%s): %s kept"), {reason, amount});
    case Phase::kRunning:
    case Phase::kEngineRunning:
      break;
  }
  std::string line = ProgressText(facts.received, facts.total, facts.bytes_per_second);
  if (const auto left = TimeLeftText(facts.received, facts.total, facts.bytes_per_second)) {
    // TRANSLATORS: the progress and the rate, then the time left ("38 s left").
    line = FillIn(Translate("%s, %s"), {line, *left});
  }
  // Tested first, so the engine's own transfer never gets the remark about starting over.
  if (facts.phase == Phase::kEngineRunning) {
    // TRANSLATORS: the progress, then why the download cannot be resumed if it is cut.
    return FillIn(Translate("%s; cannot be resumed: %s"), {line, reason});
  }
  if (facts.started_over.kind != DownloadProblem::Kind::kNone) {
    return FillIn(Translate("%s; started over: %s"), {line, ProblemText(facts.started_over)});
  }
  return line;
}

}  // namespace quorvel
