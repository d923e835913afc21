/*
 * Switches on the default context's sandbox if the helper program is executable.
 */
#include "browser/engine/engine_sandbox.h"

#include <unistd.h>
#include <webkit2/webkit2.h>

namespace quorvel {
namespace {

constexpr char kSandboxHelper[] = "/usr/bin/bwrap";

}  // namespace

bool EnableEngineSandbox() {
  if (::access(kSandboxHelper, X_OK) != 0) return false;
  // Asking for the default context can create it, so SetUpEngineData must run first.
  webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
  return true;
}

}  // namespace quorvel
