#pragma once

namespace quorvel {

// Turns on the engine's web-process sandbox when bubblewrap is installed, so that sites from a
// list that arrives over plain HTTP run in a process of their own namespaces. Call once, before
// the first view is created. Returns whether the sandbox was turned on.
bool EnableEngineSandbox();

}  // namespace quorvel
