#include "directory/gbk_text.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(GbkToUtf8Test, DecodesGbkAndReplacesWhatIsNoCharacter) {
  const struct {
    const char* gbk;
    const char* utf8;
  } cases[] = {
      {"", ""},
      {"www.a.com", "www.a.com"},
      {"\xD6\xD0\xCE\xC4", "中文"},
      {"\xCB\xBD\xB7\xFE\xB7\xA2\xB2\xBC\xCD\xF8", "私服发布网"},
      {"\x81\x5C", "乗"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xD6", "\xEF\xBF\xBD"},         // a lead byte with nothing after it
      {"\xD6\x20x", "\xEF\xBF\xBD x"},  // a lead byte whose pair is no character keeps what follows
  };
  for (const auto& c : cases)
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << ::testing::PrintToString(std::string(c.gbk));
}

}  // namespace
}  // namespace quorvel
