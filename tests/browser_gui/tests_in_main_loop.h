#pragma once

namespace quorvel::testing {

// Starts the toolkit (with the application object the test program declares) and the engine's
// sandbox, as the program does before its first view, then runs every test inside the main loop, as
// the program's event handlers run. Returns the tests' result, or 2 when the toolkit cannot start.
int RunAllTestsInMainLoop(int argc, char** argv);

}  // namespace quorvel::testing
