#pragma once

#include <functional>

namespace quorvel {

// Runs the main context until `done` holds or `timeout_ms` has passed; events are dispatched as
// usual, through the application's hook. Returns the check that ended the wait: asking again could
// see a later state, and a state that held on its way (a field filling letter by letter) would then
// read as a wait that ran out.
bool RunMainContextUntil(const std::function<bool()>& done, unsigned timeout_ms);

}  // namespace quorvel
