#pragma once

#include <chrono>

#include "core/refresh/list_refresh.h"

namespace quorvel::test_support {

// The refresh's waits in milliseconds; those not named (left at -1) keep the program's own.
struct WaitLimits {
  int connect = -1;
  int head = -1;
  int body_piece = -1;
  int refused_body_piece = -1;
  int exchange = -1;
};

// Waits({.head = 300}) is the program's waits with a head wait of 300 ms.
inline RefreshWaits Waits(const WaitLimits& limits) {
  RefreshWaits waits;
  const auto set = [](std::chrono::milliseconds& wait, int limit) {
    if (limit >= 0) wait = std::chrono::milliseconds(limit);
  };
  set(waits.connect, limits.connect);
  set(waits.head, limits.head);
  set(waits.body_piece, limits.body_piece);
  set(waits.refused_body_piece, limits.refused_body_piece);
  set(waits.exchange, limits.exchange);
  return waits;
}

}  // namespace quorvel::test_support
