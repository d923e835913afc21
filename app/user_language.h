#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvel {

// The desktop's language settings, as the environment gives them (an unset variable is empty).
struct LanguageEnvironment {
  std::string language;     // LANGUAGE: "zh_CN:en"
  std::string lc_all;       // LC_ALL
  std::string lc_messages;  // LC_MESSAGES
  std::string lang;         // LANG
};

// The language the program's texts are shown in, chosen as GTK's own texts choose theirs: the messages
// locale is the first set of LC_ALL, LC_MESSAGES and LANG; in the C or POSIX locale (or none) the texts
// stay English, otherwise the languages LANGUAGE lists come first, then the messages locale itself. A
// name is tried as given, without its codeset and modifier ("zh_CN.UTF-8@x" as "zh_CN"), then without
// its territory ("zh"). The first that `has_catalog` accepts wins; none gives "" (English), so that a
// window never mixes a translated toolkit with untranslated texts of the program.
std::string UserLanguage(const LanguageEnvironment& environment,
                         const std::function<bool(std::string_view)>& has_catalog);

// The process's own environment.
LanguageEnvironment CurrentLanguageEnvironment();

}  // namespace quorvel
