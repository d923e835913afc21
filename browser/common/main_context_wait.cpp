/*
 * Alternates between the check and one blocking round of the main context, with a one-shot timer
 * that wakes it at the limit.
 */
#include "browser/common/main_context_wait.h"

#include <glib.h>

namespace quorvel {

bool RunMainContextUntil(const std::function<bool()>& done, unsigned timeout_ms) {
  bool expired = false;
  const guint timer = g_timeout_add(
      timeout_ms,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  bool held = done();
  while (!held && !expired) {
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  // The timer writes to a local variable, so it must be gone before returning; once expired, it
  // has already removed itself.
  if (!expired) g_source_remove(timer);
  return held;
}

}  // namespace quorvel
