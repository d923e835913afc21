#include "app/search_application.h"

#include <exception>

#include "app/UMain.h"
#include "app/display_text.h"
#include "app/error_box.h"
#include "browser/engine/engine_language.h"
#include "browser/input/message_hook.h"
#include "core/common/program_dir.h"

void PrepareApplication(wxApp& app) {
  quorvel::UseUserLanguageForEngineTexts();
  app.SetAppDisplayName(quorvel::ToDisplayText(quorvel::ApplicationTitle(quorvel::ExecutablePath())));
}

bool TSearchApplication::OnInit() {
  PrepareApplication(*this);
  auto* window = new TFrmSearchMain();
  window->Maximize(true);
  window->Show(true);
  return true;
}

wxAppTraits* TSearchApplication::CreateTraits() { return quorvel::CreateAppTraitsKeepingHook(); }

void ShowCurrentException() {
  try {
    throw;
  } catch (const std::exception& error) {
    quorvel::ShowErrorBox(error.what());
  } catch (...) {
    quorvel::ShowErrorBox("Unknown error");
  }
}

bool TSearchApplication::OnExceptionInMainLoop() {
  ShowCurrentException();
  return true;  // the program runs on
}

void TSearchApplication::OnUnhandledException() { ShowCurrentException(); }
