#include "tests_in_main_loop.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

#include "browser/engine/engine_data.h"
#include "browser/engine/engine_sandbox.h"

namespace quorvel::testing {

int RunAllTestsInMainLoop(int argc, char** argv) {
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
    return 2;
  }
  SetUpEngineData();
  EnableEngineSandbox();
  int result = 1;
  if (wxTheApp->CallOnInit()) {
    wxTheApp->CallAfter([&result] {
      result = RUN_ALL_TESTS();
      wxTheApp->ExitMainLoop();
    });
    wxTheApp->OnRun();
    wxTheApp->OnExit();
  }
  wxEntryCleanup();
  return result;
}

}  // namespace quorvel::testing
