#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The find dialog's texts, in UTF-8. The dialog stands in for the browser's own, which spoke the
// user's language: Chinese where the user's language is Chinese, English elsewhere.
struct FindTexts {
  std::string title;
  std::string find_label;
  std::string next;
  std::string previous;
  std::string match_case;
  std::string not_found;
  std::string one_match;
  std::string matches;  // "%u" stands for the count

  friend bool operator==(const FindTexts&, const FindTexts&) = default;
};

// The language the engine's texts are in, by the C library's rule for messages: none (the untranslated
// texts) in the plain C locale, else the first of the preferred languages (the LANGUAGE variable,
// "zh_CN:en"), else the messages locale itself ("zh_CN.UTF-8").
std::string_view MessageLanguage(std::string_view messages_locale, std::string_view preferred_languages);

// The texts for a language or locale name ("zh_CN", "zh_CN.UTF-8", "C", ...).
const FindTexts& FindTextsFor(std::string_view language);

// What the dialog says about a search that found `count` matches.
std::string MatchCountText(const FindTexts& texts, unsigned count);

}  // namespace quorvel
