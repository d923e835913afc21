// The introduction page: its stored shape, and the line-end normalisation it goes through before the
// browser pane shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "core/builtin/builtin_content.h"
#include "core/refresh/publisher.h"
#include "tests/core/builtin/utf8_decoding.h"

namespace quorvel {
namespace {

using namespace std::string_view_literals;

// The length is passed along with the pointer, so a zero byte inside the page would survive the
// copy and reach the check that looks for one.
std::string StoredPage() {
  const auto bytes = FindResource("DownFile", "index");
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Only ASCII capitals change and the length stays the same, so an offset found in the lowered text
// also fits the original, and the bytes of Chinese characters are left alone.
std::string Lowered(std::string text) {
  std::ranges::transform(text, text.begin(), [](char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; });
  return text;
}

TEST(BuiltInPage, StoredBytesHaveThePageShape) {
  const std::string page = StoredPage();
  // The size and the line-end count further down are exact, so an edit that changes the page's
  // length or number of lines must change these figures too.
  EXPECT_EQ(page.size(), 11'335u);
  EXPECT_TRUE(page.starts_with("\xEF\xBB\xBF"));
  EXPECT_TRUE(page.ends_with("\r\n"));
  EXPECT_EQ(page.find('\0'), std::string::npos);
  EXPECT_TRUE(testing::DecodeUtf8(page).has_value()) << "not well-formed UTF-8";

  // A pair is counted once, at its CR; the LF then only looks back for that CR. In "a\r\nb" byte 1
  // raises the count and byte 2 passes.
  std::size_t crlf = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page[i] == '\r') {
      ASSERT_TRUE(i + 1 < page.size() && page[i + 1] == '\n') << "lone CR at byte " << i;
      ++crlf;
    } else if (page[i] == '\n') {
      ASSERT_TRUE(i > 0 && page[i - 1] == '\r') << "lone LF at byte " << i;
    }
  }
  EXPECT_EQ(crlf, 157u);
}

// The text between `open` and the next `close` after it, or nothing.
std::optional<std::string> Between(std::string_view text, std::string_view open, std::string_view close) {
  const auto start = text.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  // The search starts behind the opening text, so an earlier closing text is not taken. For
  // "<title>Hi</title>" the start is 0 and the end 9, which leaves 9 - 0 - 7 = 2 characters from
  // offset 7.
  const auto end = text.find(close, start + open.size());
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(start + open.size(), end - start - open.size()));
}

TEST(BuiltInPage, HeadDeclaresUtf8AndDescribesThePage) {
  const std::string page = StoredPage();
  const auto head = Between(page, "<head>", "</head>");
  ASSERT_TRUE(head.has_value());
  const std::string lowered_head = Lowered(*head);
  EXPECT_TRUE(lowered_head.find("charset=\"utf-8\"") != std::string::npos ||
              lowered_head.find("charset=utf-8") != std::string::npos);
  const auto title = Between(*head, "<title>", "</title>");
  ASSERT_TRUE(title.has_value());
  EXPECT_NE(title->find("Quorvel"), std::string::npos) << *title;
  const auto description = Between(*head, "<meta name=\"description\" content=\"", "\"");
  ASSERT_TRUE(description.has_value());
  EXPECT_GT(description->size(), 20u);

  // The text is in Chinese.
  const auto body = Between(page, "<body>", "</body>");
  ASSERT_TRUE(body.has_value());
  const auto points = testing::DecodeUtf8(*body);
  ASSERT_TRUE(points.has_value());
  // Code points are counted, not bytes, as one of these ideographs takes three bytes in UTF-8.
  EXPECT_GT(std::ranges::count_if(*points, testing::IsCjkIdeograph), 1000);
}

// The page must show completely offline: it links to another site's pages and loads nothing itself.
TEST(BuiltInPage, LinksToNinePagesOfAnotherSiteAndLoadsNothing) {
  const std::string page = StoredPage();
  const std::string lowered = Lowered(page);
  int links = 0;
  for (auto at = lowered.find("<a "); at != std::string::npos; at = lowered.find("<a ", at + 1)) {
    ++links;
    const auto address = Between(std::string_view(page).substr(at), "<a href=\"http://", "\"");
    ASSERT_TRUE(address.has_value()) << page.substr(at, 60);
    // Without a slash, find gives npos and the whole address becomes the host, which then fails
    // the length check below. "a.example/" fails it as well (10 is not above 10), while
    // "a.example/x" passes with 11.
    const std::string host = address->substr(0, address->find('/'));
    EXPECT_TRUE(host.ends_with(".example")) << host;
    EXPECT_NE(host, PublisherHost());
    EXPECT_GT(address->size(), host.size() + 1) << "not a page: " << *address;
  }
  EXPECT_EQ(links, 9);

  // The search runs over the lowered page, so capitals in a tag cannot hide it. The space before
  // "src=" and "style=" keeps them from matching the tail of a longer attribute name.
  for (const std::string_view loader : {"<img"sv, "<script"sv, "<style"sv, "<link"sv, "stylesheet"sv,
                                        "<iframe"sv, "<object"sv, "<embed"sv, " src="sv, " style="sv}) {
    EXPECT_EQ(lowered.find(loader), std::string::npos) << loader;
  }
}

TEST(BuiltInPage, ReadGivesTheStoredPageEveryTime) {
  const std::string first = ReadBuiltInPage();
  // The stored page already ends its lines with CR LF and holds no zero byte, so normalising has
  // nothing to change.
  EXPECT_EQ(first, StoredPage());
  EXPECT_EQ(ReadBuiltInPage(), first);
}

TEST(NormalizePageLines, EveryLineEndsWithCrLf) {
  struct Case {
    std::string_view what;
    std::string_view bytes;
    std::string_view text;
  };
  // Rows with a zero byte need the sv suffix, since a view made from a plain literal would stop at
  // that byte. "a\nb\0c\n" is cut to "a\nb" and then gains a final line end, but a text with
  // nothing before the cut stays empty.
  const Case cases[] = {
      {"CR LF stays", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"LF", "a\nb\n", "a\r\nb\r\n"},
      {"CR", "a\rb\r", "a\r\nb\r\n"},
      {"mixed", "a\r\nb\nc\rd\r\n", "a\r\nb\r\nc\r\nd\r\n"},
      {"LF CR is two line ends", "a\n\rb\r\n", "a\r\n\r\nb\r\n"},
      {"CR CR LF is two line ends", "a\r\r\nb", "a\r\n\r\nb\r\n"},
      {"no final line end", "a\r\nb", "a\r\nb\r\n"},
      {"empty lines kept", "a\n\n\r\n\rb\n", "a\r\n\r\n\r\n\r\nb\r\n"},
      {"only a line end", "\n", "\r\n"},
      {"zero byte cuts", "a\nb\0c\n"sv, "a\r\nb\r\n"},
      {"zero byte after a line end", "a\r\n\0b\r\n"sv, "a\r\n"},
      {"zero byte first", "\0a\r\n"sv, ""},
      {"empty input", "", ""},
      {"BOM stays", "\xEF\xBB\xBF<html>\n", "\xEF\xBB\xBF<html>\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizePageLines(c.bytes), c.text) << c.what;
  }
}

}  // namespace
}  // namespace quorvel
