#pragma once

#include <chrono>
#include <optional>

#include "core/refresh/list_refresh.h"

namespace quorvel::test_support {

// The refresh's waits in milliseconds; those not named keep the program's own.
struct WaitLimits {
  std::optional<int> connect = std::nullopt;
  std::optional<int> head = std::nullopt;
  std::optional<int> body_piece = std::nullopt;
  std::optional<int> refused_body_piece = std::nullopt;
  std::optional<int> exchange = std::nullopt;
};

// Waits({.head = 300}) is the program's waits with a head wait of 300 ms.
inline RefreshWaits Waits(const WaitLimits& limits) {
  RefreshWaits waits;
  const auto set = [](std::chrono::milliseconds& wait, const std::optional<int>& limit) {
    if (limit) wait = std::chrono::milliseconds(*limit);
  };
  set(waits.connect, limits.connect);
  set(waits.head, limits.head);
  set(waits.body_piece, limits.body_piece);
  set(waits.refused_body_piece, limits.refused_body_piece);
  set(waits.exchange, limits.exchange);
  return waits;
}

}  // namespace quorvel::test_support
