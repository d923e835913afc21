#pragma once

#include <chrono>
#include <optional>
#include <vector>

namespace quorvel {

// How patient a transfer is. The users' values are the defaults; tests shorten them.
struct TransferTimings {
  // A connection on which no byte arrives for this long is given up and tried again.
  std::chrono::milliseconds stall_limit{30000};
  // The pauses before the tries after a failure in a row: a few, each longer than the one before.
  // Once they are used up the download stops and offers Resume.
  std::vector<std::chrono::milliseconds> retry_pauses{std::chrono::seconds(1), std::chrono::seconds(2),
                                                      std::chrono::seconds(4), std::chrono::seconds(8),
                                                      std::chrono::seconds(16)};
};

// The pause before the next try, after `failures_in_a_row` tries in a row that failed without
// bringing a byte (the one that just failed counted); nothing once the tries are used up.
std::optional<std::chrono::milliseconds> RetryPause(const TransferTimings& timings, int failures_in_a_row);

}  // namespace quorvel
