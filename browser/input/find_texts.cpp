/*
 * Chooses the find dialog's texts by language and words its match count.
 */
#include "browser/input/find_texts.h"

namespace quorvel {

// The result points into one of the arguments or a literal, so it must not outlive them.
std::string_view MessageLanguage(std::string_view messages_locale, std::string_view preferred_languages) {
  if (messages_locale.empty() || messages_locale == "C" || messages_locale == "POSIX") return "C";
  // "zh_CN:en" gives "zh_CN"; without a colon the whole list is taken.
  const std::string_view first = preferred_languages.substr(0, preferred_languages.find(':'));
  return first.empty() ? messages_locale : first;
}

const FindTexts& FindTextsFor(std::string_view language) {
  static const FindTexts kChinese{"查找",       "查找内容:", "下一个",    "上一个",
                                  "区分大小写", "找不到",    "找到 1 处", "找到 %u 处"};
  static const FindTexts kEnglish{"Find",       "Find:",     "Next",    "Previous",
                                  "Match case", "Not found", "1 match", "%u matches"};
  // Two letters decide, so "zh_TW" is Chinese too, and "C" falls to English.
  return language.substr(0, 2) == "zh" ? kChinese : kEnglish;
}

std::string MatchCountText(const FindTexts& texts, unsigned count) {
  if (count == 0) return texts.not_found;
  if (count == 1) return texts.one_match;
  std::string text = texts.matches;
  if (const auto at = text.find("%u"); at != std::string::npos) text.replace(at, 2, std::to_string(count));
  return text;
}

}  // namespace quorvel
