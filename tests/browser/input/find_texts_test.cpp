/*
 * Checks how the language of the find texts is chosen and how a number of matches is worded in it.
 * MessageLanguage settles on one language from the messages locale and the colon-separated
 * preferred languages; FindTextsFor maps such a name to a set of texts, and MatchCountText words a
 * count with that set.
 */
#include "browser/input/find_texts.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

TEST(MessageLanguage, FollowsTheCLibrarysRuleForMessages) {
  struct Case {
    const char* messages_locale;
    const char* preferred_languages;
    const char* language;
  };
  // Only the first entry of a list is taken, so zh_TW:zh_CN:en gives zh_TW. An empty locale and
  // POSIX both come out as C.
  const std::vector<Case> cases = {
      {"zh_CN.UTF-8", "", "zh_CN.UTF-8"},
      {"zh_CN.UTF-8", "en_GB:en", "en_GB"},
      {"C.UTF-8", "zh_CN", "zh_CN"},
      {"C.UTF-8", "zh_TW:zh_CN:en", "zh_TW"},
      {"C.UTF-8", "", "C.UTF-8"},
      // The plain C locale translates nothing, whatever the preferred languages say.
      {"C", "zh_CN", "C"},
      {"POSIX", "zh_CN", "C"},
      {"", "zh_CN", "C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageLanguage(c.messages_locale, c.preferred_languages), c.language)
        << c.messages_locale << " / " << c.preferred_languages;
  }
}

TEST(FindTexts, ChineseForAChineseLanguageEnglishElsewhere) {
  // Neither region nor encoding matters: zh_TW gets the same title as zh_CN.GBK.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"zh_CN.UTF-8", "查找"}, {"zh_CN.GBK", "查找"}, {"zh_TW", "查找"},       {"zh", "查找"}, {"C", "Find"},
      {"C.UTF-8", "Find"},     {"en_GB", "Find"},     {"en_US.UTF-8", "Find"}, {"", "Find"},
  };
  for (const auto& [language, title] : cases) EXPECT_EQ(FindTextsFor(language).title, title) << language;
}

TEST(FindTexts, MatchCountSaysNoneOneOrHowMany) {
  const FindTexts& english = FindTextsFor("C");
  const FindTexts& chinese = FindTextsFor("zh_CN.UTF-8");
  EXPECT_EQ(MatchCountText(english, 0), "Not found");
  EXPECT_EQ(MatchCountText(english, 1), "1 match");
  EXPECT_EQ(MatchCountText(english, 12), "12 matches");
  EXPECT_EQ(MatchCountText(chinese, 0), "找不到");
  EXPECT_EQ(MatchCountText(chinese, 1), "找到 1 处");
  EXPECT_EQ(MatchCountText(chinese, 12), "找到 12 处");
}

}  // namespace
}  // namespace quorvel
