// The GUI tests run inside a real application object whose traits are the program's, so that
// yields keep the message hook in place as they do in the program.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/init.h>

#include <cstdio>
#include <memory>

#include "browser/browser_pane.h"
#include "browser/message_hook.h"

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  wxAppTraits* CreateTraits() override { return quorvel::CreateAppTraitsKeepingHook(); }
};

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "cannot start the toolkit (no display?)\n");
    return 2;
  }
  // As the program does: the sandbox before the first view. The tests then run inside the main
  // loop, as the program's event handlers do.
  quorvel::EnableEngineSandbox();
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
