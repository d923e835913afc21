// The program's language follows the desktop's settings as GTK's texts do, and falls back to English
// where the program has no catalog.
#include "app/user_language.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvel {
namespace {

TEST(UserLanguage, FollowsTheDesktopsSettingsAsTheToolkitDoes) {
  // The program carries zh_CN and zh_TW.
  const std::set<std::string, std::less<>> catalogs{"zh_CN", "zh_TW"};
  const auto has_catalog = [&](std::string_view name) { return catalogs.contains(name); };
  const struct {
    LanguageEnvironment environment;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    std::string language;
  } cases[] = {
      {{"", "", "", ""}, ""},
      {{"", "", "", "C"}, ""},
      {{"", "", "", "POSIX"}, ""},
      {{"", "", "", "zh_CN.UTF-8"}, "zh_CN"},
      {{"", "", "", "zh_CN.GBK"}, "zh_CN"},
      {{"", "", "", "zh_TW.UTF-8"}, "zh_TW"},
      {{"", "", "", "zh_CN.UTF-8@pinyin"}, "zh_CN"},
      {{"", "", "", "de_DE.UTF-8"}, ""},
      {{"", "", "", "zh_SG.UTF-8"}, ""},  // neither zh_SG nor zh is carried
      {{"", "", "", "en_US.UTF-8"}, ""},
      // How a minimal desktop is often set: the list of languages over a C.UTF-8 locale.
      {{"zh_CN", "", "", "C.UTF-8"}, "zh_CN"},
      {{"zh_CN:en", "", "", "C.UTF-8"}, "zh_CN"},
      {{"de:zh_TW", "", "", "C.UTF-8"}, "zh_TW"},
      {{"en:zh_CN", "", "", "zh_CN.UTF-8"}, ""},
      {{"de", "", "", "zh_CN.UTF-8"}, "zh_CN"},
      // In the C locale the list of languages counts for nothing, as in the C library.
      {{"zh_CN", "", "", "C"}, ""},
      {{"zh_CN", "", "", "POSIX"}, ""},
      {{"zh_CN", "", "", ""}, ""},
      {{"zh_CN", "C", "", "zh_CN.UTF-8"}, ""},
      // LC_ALL before LC_MESSAGES before LANG.
      {{"", "zh_TW.UTF-8", "zh_CN.UTF-8", "C"}, "zh_TW"},
      {{"", "", "zh_CN.UTF-8", "C"}, "zh_CN"},
      {{"", "", "C", "zh_CN.UTF-8"}, ""},
      {{"", "C.UTF-8", "zh_CN.UTF-8", ""}, ""},
      {{"", "de_DE.UTF-8", "zh_CN.UTF-8", ""}, ""},
  };
  for (const auto& c : cases) {
    const auto& e = c.environment;
    EXPECT_EQ(UserLanguage(e, has_catalog), c.language)
        << "LANGUAGE=" << e.language << " LC_ALL=" << e.lc_all << " LC_MESSAGES=" << e.lc_messages
        << " LANG=" << e.lang;
  }
}

TEST(UserLanguage, FallsBackFromTheTerritoryToTheLanguage) {
  const auto only_zh = [](std::string_view name) { return name == "zh"; };
  EXPECT_EQ(UserLanguage({"", "", "", "zh_SG.UTF-8"}, only_zh), "zh");
  EXPECT_EQ(UserLanguage({"zh_HK:zh_CN", "", "", "C.UTF-8"}, only_zh), "zh");
  EXPECT_EQ(UserLanguage({"", "", "", "de_DE.UTF-8"}, only_zh), "");
}

}  // namespace
}  // namespace quorvel
