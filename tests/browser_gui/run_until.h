#pragma once

#include <functional>

namespace quorvel::testing {

// Runs the main loop until `done` holds or `timeout_ms` has passed; returns whether it holds.
// Events are dispatched as in the program's main loop, through the application's hook.
bool RunUntil(const std::function<bool()>& done, int timeout_ms = 10000);

}  // namespace quorvel::testing
