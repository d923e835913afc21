#include "run_until.h"

#include <glib.h>
#include <wx/app.h>

namespace quorvel::testing {

bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  // Inside a handler the toolkit's idle processing (deferred deletion, list layout) is not woken by
  // the engine's traffic; a wait of the program's main loop would include it.
  wxWakeUpIdle();
  bool expired = false;
  const guint timer = g_timeout_add(
      static_cast<guint>(timeout_ms),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  // The answer is the check that ended the wait: asking again could see a later state, and a state
  // that passed on its way (a field filling letter by letter) would then fail the wait.
  bool held = done();
  while (!held && !expired) {
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  if (!expired) g_source_remove(timer);
  return held;
}

}  // namespace quorvel::testing
