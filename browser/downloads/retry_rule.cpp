/*
 * Looks the pause up by failure count: by default the first failure gives 1 s, the fifth 16 s, and
 * a sixth, or a count below 1, nothing.
 */
#include "browser/downloads/retry_rule.h"

namespace quorvel {

std::optional<std::chrono::milliseconds> RetryPause(const TransferTimings& timings, int failures_in_a_row) {
  if (failures_in_a_row < 1 || static_cast<std::size_t>(failures_in_a_row) > timings.retry_pauses.size())
    return std::nullopt;
  return timings.retry_pauses[static_cast<std::size_t>(failures_in_a_row) - 1];
}

}  // namespace quorvel
