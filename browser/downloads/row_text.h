#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "browser/downloads/download_problem.h"

namespace quorvel {

// What a download's row shows while it has not ended, as plain facts.
struct RowFacts {
  enum class Phase {
    kConnecting,  // asking the server (again)
    kRunning,     // bytes flow
    kPaused,
    kWaiting,        // until the next try by itself
    kStopped,        // Resume is offered
    kEngineRunning,  // the engine's own transfer, which cannot be resumed
  };
  Phase phase = Phase::kRunning;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total = std::nullopt;
  std::optional<double> bytes_per_second = std::nullopt;
  DownloadProblem problem = {};       // why it waits, stopped, or is the engine's
  DownloadProblem started_over = {};  // why the bytes arriving started from the first one again
  int seconds_to_retry = 0;
};

// "38 s left", "4 min left", "1 h 5 min left", from what is still to come and the rate; nothing
// without a rate or a total.
std::optional<std::string> TimeLeftText(std::uint64_t received, std::optional<std::uint64_t> total,
                                        std::optional<double> bytes_per_second);

// The row's line, in the user's language: "12.3 MB of 200.0 MB, 5.1 MB/s, 38 s left",
// "Paused: 12.3 MB of 200.0 MB", "Resuming in 4 s (the connection was cut): 12.3 MB of 200.0 MB",
// "Stopped (the disk is full): 12.3 MB of 200.0 MB kept".
std::string RowLine(const RowFacts& facts);

}  // namespace quorvel
