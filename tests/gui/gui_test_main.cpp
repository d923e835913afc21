// The GUI tests run inside one application object, in a real window on the X display.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "app/search_application.h"
#include "browser/input/message_hook.h"

namespace {

class TestApplication : public wxApp {
 public:
  bool OnInit() override { return true; }
  bool OnExceptionInMainLoop() override {
    ShowCurrentException();
    return true;
  }

 protected:
  wxAppTraits* CreateTraits() override { return quorvel::CreateAppTraitsKeepingHook(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new TestApplication);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
  PrepareApplication(*wxTheApp);
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
