#include "app/search_application.h"

#include <wx/intl.h>
#include <wx/translation.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>

#include "app/UMain.h"
#include "app/display_text.h"
#include "app/error_box.h"
#include "app/user_language.h"
#include "browser/common/translation.h"
#include "browser/engine/engine_language.h"
#include "browser/input/message_hook.h"
#include "core/common/program_dir.h"

namespace {

constexpr char kCatalogDomain[] = "quorvel-search";

std::string LookUpText(const char* english) {
  return wxGetTranslation(wxString::FromUTF8(english)).utf8_string();
}

std::string LookUpCountedText(const char* singular, const char* plural, std::uint64_t count) {
  // Plural rules read the last digits only, so a count past the toolkit's range keeps its form.
  const auto n = static_cast<unsigned>(count > UINT_MAX ? count % 1000000 + 1000000 : count);
  return wxGetTranslation(wxString::FromUTF8(singular), wxString::FromUTF8(plural), n).utf8_string();
}

}  // namespace

void UseUserLanguage() {
  // Installed, the catalogs are in <prefix>/share/locale beside <prefix>/bin; in the build tree the
  // build puts them in <build>/share/locale, beside <build>/app.
  static const bool searched_beside_program = [] {
    const std::string executable = quorvel::ExecutablePath();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(
        wxString::FromUTF8(executable.substr(0, executable.rfind('/') + 1) + "../share/locale"));
    return true;
  }();
  (void)searched_beside_program;

  auto* translations = new wxTranslations;
  wxTranslations::Set(translations);
  const wxArrayString carried = translations->GetAvailableTranslations(kCatalogDomain);
  const std::string language =
      quorvel::UserLanguage(quorvel::CurrentLanguageEnvironment(), [&](std::string_view name) {
        return carried.Index(wxString::FromUTF8(name.data(), name.size())) != wxNOT_FOUND;
      });

  // GTK, the engine and the programs started from here (the file manager) pick their texts by the
  // same variable: made the program's choice, no window mixes the program's English with their
  // translation, nor the other way round.
  setenv("LANGUAGE", language.empty() ? "C" : language.c_str(), 1);
  quorvel::UseUserLanguageForEngineTexts();

  translations->SetLanguage(language.empty() ? wxString("en") : wxString::FromUTF8(language));
  if (!language.empty()) {
    translations->AddStdCatalog();
    translations->AddCatalog(kCatalogDomain);
  }
  quorvel::SetTextLookup({LookUpText, LookUpCountedText});
}

void PrepareApplication(wxApp& app) {
  UseUserLanguage();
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
    quorvel::ShowErrorBox(_("Unknown error").utf8_string());
  }
}

bool TSearchApplication::OnExceptionInMainLoop() {
  ShowCurrentException();
  return true;  // the program runs on
}

void TSearchApplication::OnUnhandledException() { ShowCurrentException(); }
