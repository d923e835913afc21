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
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  if (!expired) g_source_remove(timer);
  return done();
}

}  // namespace quorvel::testing
