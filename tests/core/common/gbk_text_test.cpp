#include "core/common/gbk_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <random>
#include <string>

namespace quorvel {
namespace {

using namespace std::string_literals;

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

// The converter itself, called on the whole text, replacing what it cannot read byte by byte.
std::string ConverterGbkToUtf8(std::string_view gbk) {
  const iconv_t cd = ::iconv_open("UTF-8", "CP936");
  std::string utf8;
  char* in = const_cast<char*>(gbk.data());
  std::size_t in_left = gbk.size();
  while (in_left > 0) {
    char buffer[4096];
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = ::iconv(cd, &in, &in_left, &out, &out_left);
    utf8.append(buffer, out - buffer);
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      utf8 += "\xEF\xBF\xBD";
      ++in;
      --in_left;
    }
  }
  ::iconv_close(cd);
  return utf8;
}

// Random texts of lead bytes, trail bytes and everything between, decoded as the converter decodes
// them; every pair of a lead byte and any byte at least once besides.
TEST(GbkToUtf8Test, DecodesEveryByteSequenceAsTheConverterDoes) {
  std::string every_pair;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 0; trail <= 0xFF; ++trail) {
      every_pair += static_cast<char>(lead);
      every_pair += static_cast<char>(trail);
      every_pair += ' ';
    }
  }
  ASSERT_EQ(GbkToUtf8(every_pair), ConverterGbkToUtf8(every_pair));

  std::mt19937 random(936);
  const std::string bytes = "a =\0\x7F\x80\x81\xA1\xB0\xD6\xD0\xF8\xFE\xFF\x40\x5C\x7E"s;
  std::uniform_int_distribution<std::size_t> pick(0, bytes.size() + 3);
  for (int round = 0; round < 5000; ++round) {
    std::string gbk(std::uniform_int_distribution<std::size_t>(0, 24)(random), '\0');
    for (char& c : gbk) {
      const std::size_t at = pick(random);
      c = at < bytes.size() ? bytes[at] : static_cast<char>(random());
    }
    ASSERT_EQ(GbkToUtf8(gbk), ConverterGbkToUtf8(gbk)) << ::testing::PrintToString(gbk);
  }
}

}  // namespace
}  // namespace quorvel
