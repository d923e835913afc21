#include "run_until.h"

#include <wx/app.h>

#include "browser/common/main_context_wait.h"

namespace quorvel::testing {

bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  // Inside a handler the toolkit's idle processing (deferred deletion, list layout) is not woken by
  // the engine's traffic; a wait of the program's main loop would include it.
  wxWakeUpIdle();
  return RunMainContextUntil(done, static_cast<unsigned>(timeout_ms));
}

}  // namespace quorvel::testing
