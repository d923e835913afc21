/*
 * Picks the message catalog from the locale environment variables. The messages locale first
 * decides whether to translate at all; then the LANGUAGE entries are tried in order, and that
 * locale last. An empty result means the untranslated texts.
 */
#include "app/user_language.h"

#include <cstdlib>
#include <vector>

namespace quorvel {
namespace {

// "zh_CN.UTF-8@x" gives "zh_CN"; "zh_CN" gives "zh_CN" and "zh".
std::vector<std::string> CatalogNames(std::string_view locale) {
  const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  std::vector<std::string> names;
  if (name.empty()) return names;
  names.emplace_back(name);
  if (const auto territory = name.find('_'); territory != std::string_view::npos && territory > 0)
    names.emplace_back(name.substr(0, territory));
  return names;
}

}  // namespace

std::string UserLanguage(const LanguageEnvironment& environment,
                         const std::function<bool(std::string_view)>& has_catalog) {
  const std::string& messages_locale = !environment.lc_all.empty()        ? environment.lc_all
                                       : !environment.lc_messages.empty() ? environment.lc_messages
                                                                          : environment.lang;
  // Checked before LANGUAGE is read, so LC_ALL=C with LANGUAGE=de still gives no translation.
  if (messages_locale.empty() || messages_locale == "C" || messages_locale == "POSIX") return {};

  std::vector<std::string_view> wanted;
  // "de:fr" gives "de", then "fr". The views point into `environment`, so nothing is copied here.
  for (std::string_view list = environment.language; !list.empty();) {
    const auto colon = list.find(':');
    wanted.push_back(list.substr(0, colon));
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  wanted.push_back(messages_locale);
  for (const std::string_view locale : wanted) {
    // An English or C entry asks for the untranslated texts, as it does of GTK.
    if (locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "en") return {};
    // The full name goes before the bare language, and both before the next entry: "pt_BR:fr"
    // tries "pt_BR", "pt", "fr".
    for (const std::string& name : CatalogNames(locale)) {
      if (has_catalog(name)) return name;
    }
  }
  return {};
}

LanguageEnvironment CurrentLanguageEnvironment() {
  const auto variable = [](const char* name) {
    // getenv returns null for an unset variable, which thus counts the same as an empty one.
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  return {variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG")};
}

}  // namespace quorvel
