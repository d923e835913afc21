// The GUI tests run inside a real application object whose traits are the program's, so that
// yields keep the message hook in place as they do in the program.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>

#include "browser/input/message_hook.h"
#include "tests_in_main_loop.h"

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  wxAppTraits* CreateTraits() override { return quorvel::CreateAppTraitsKeepingHook(); }
};

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return quorvel::testing::RunAllTestsInMainLoop(argc, argv);
}
