#include "tests_in_main_loop.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

#include "browser/engine/engine_data.h"
#include "browser/engine/engine_sandbox.h"
#include "browser/engine/page_memory.h"

namespace quorvel::testing {

int RunAllTestsInMainLoop(int argc, char** argv) {
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
    return 2;
  }
  // The page-memory test's run bounds the page processes low, so a test page reaches the bound fast.
  if (const char* mib = std::getenv("QUORVEL_TEST_PAGE_MEMORY_MIB"))
    SetPageMemoryLimitForTests(static_cast<unsigned>(std::atoi(mib)));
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
