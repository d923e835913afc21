// The shape of the built-in list copy, read from its bytes: the window's loader and the publishers who
// start from `quorvel-sitelist builtin` both rely on it.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/builtin/builtin_content.h"
#include "core/common/gbk_text.h"
#include "core/refresh/publisher.h"
#include "tests/core/builtin/utf8_decoding.h"

namespace quorvel {
namespace {

constexpr std::string_view kDefaultHost = "sf.quorvel.example";
constexpr std::size_t kSizeWithDefaultHost = 681;

std::string_view AsText(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + separator.size());
  }
}

// A site name: 3 to 6 characters, Chinese apart from digits and at most one Latin letter, 6 to 10 bytes.
void ExpectSiteName(std::string_view gbk_name) {
  SCOPED_TRACE("name " + GbkToUtf8(gbk_name));
  EXPECT_GE(gbk_name.size(), 6u);
  EXPECT_LE(gbk_name.size(), 10u);
  const auto points = testing::DecodeUtf8(GbkToUtf8(gbk_name));
  ASSERT_TRUE(points.has_value());
  EXPECT_GE(points->size(), 3u);
  EXPECT_LE(points->size(), 6u);
  int letters = 0;
  for (const char32_t point : *points) {
    const bool digit = point >= U'0' && point <= U'9';
    const bool letter = (point >= U'a' && point <= U'z') || (point >= U'A' && point <= U'Z');
    letters += letter ? 1 : 0;
    EXPECT_TRUE(digit || letter || testing::IsCjkIdeograph(point)) << "code point " << +point;
  }
  EXPECT_LE(letters, 1);
}

// Another party's sample address: a bare lower-case host under the reserved .example domain.
void ExpectSampleHost(std::string_view host) {
  SCOPED_TRACE("host " + std::string(host));
  EXPECT_GE(host.size(), 11u);
  EXPECT_LE(host.size(), 21u);
  EXPECT_TRUE(host.ends_with(".example"));
  for (const char c : host) {
    EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') << "'" << c << "'";
  }
}

void ExpectListCopyShape(std::string_view copy, std::string_view host) {
  EXPECT_EQ(copy.size(), kSizeWithDefaultHost - kDefaultHost.size() + host.size());
  EXPECT_FALSE(copy.starts_with("\xEF\xBB\xBF"));
  EXPECT_FALSE(copy.ends_with("\n"));

  const std::vector<std::string_view> lines = Split(copy, "\r\n");
  ASSERT_EQ(lines.size(), 20u);
  for (const std::string_view line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string_view::npos) << "a lone CR or LF in " << GbkToUtf8(line);
  }
  EXPECT_EQ(lines[0], Utf8ToGbk(";Quorvel私服搜索工具地址列表，=为分隔符。"));
  EXPECT_EQ(lines[1], Utf8ToGbk(";网站名称=网站网址=网站分类（0：私服发布网、论坛；1：Quorvel私服网站）="
                                "访问分类（0：直接访问网站网址；1：访问提取后的网页）"));

  for (std::size_t i = 2; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + GbkToUtf8(lines[i]));
    const std::vector<std::string_view> fields = Split(lines[i], "=");
    ASSERT_EQ(fields.size(), 4u);
    for (const std::string_view field : fields) {
      EXPECT_FALSE(field.empty());
      EXPECT_EQ(field.find_first_of(" \t\""), std::string_view::npos);
    }
    ExpectSiteName(fields[0]);
    const bool publisher = i == lines.size() - 1;
    if (publisher) {
      EXPECT_EQ(fields[1], host);
    } else {
      ExpectSampleHost(fields[1]);
    }
    EXPECT_EQ(fields[2], publisher ? "1" : "0");
    EXPECT_EQ(fields[3], i == 2 ? "1" : "0");
  }
}

TEST(BuiltInListCopy, HasTheListShapeWithTheConfiguredHost) {
  const std::string_view copy = AsText(FindResource("DownFile", "Website_sffb"));
  ExpectListCopyShape(copy, PublisherHost());
  if (PublisherHost() == kDefaultHost) {
    EXPECT_EQ(copy.size(), kSizeWithDefaultHost);
  }
}

TEST(BuiltInListCopy, KeepsItsShapeWhenBuiltWithAnotherHost) {
  std::ifstream in(OTHER_HOST_LIST_COPY, std::ios::binary);
  ASSERT_TRUE(in) << OTHER_HOST_LIST_COPY;
  const std::string other(std::istreambuf_iterator<char>(in), {});
  ExpectListCopyShape(other, OTHER_HOST);

  // Nothing but the publisher's address differs from the copy this program carries.
  // "=" (0x3D) is never the second byte of a GBK character, so the first one ends the name.
  std::string expected(AsText(FindResource("DownFile", "Website_sffb")));
  const std::size_t host_at = expected.find('=', expected.rfind("\r\n") + 2) + 1;
  ASSERT_EQ(expected.compare(host_at, PublisherHost().size(), PublisherHost()), 0);
  expected.replace(host_at, PublisherHost().size(), OTHER_HOST);
  EXPECT_EQ(other, expected);
}

}  // namespace
}  // namespace quorvel
