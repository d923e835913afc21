#pragma once

#include <wx/app.h>

// The application object: names itself after the executable, creates the window, and shows
// any error that leaves an event handler in the error box before running on.
class TSearchApplication : public wxApp {
 public:
  bool OnInit() override;
  bool OnExceptionInMainLoop() override;
  void OnUnhandledException() override;

 protected:
  wxAppTraits* CreateTraits() override;
};

// Shows the program's texts, and those of the toolkit and the engine, in the user's language from
// here on, chosen from the environment as it is now (see UserLanguage). Part of PrepareApplication.
void UseUserLanguage();

// What the application object does before the window exists; the GUI tests share it.
void PrepareApplication(wxApp& app);

// Shows the error in flight in the error box; used where an exception is caught.
void ShowCurrentException();
