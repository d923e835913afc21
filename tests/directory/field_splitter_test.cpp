#include "directory/field_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using namespace std::string_literals;
using Texts = std::vector<std::string>;

Texts TextsOf(std::span<const Field> fields) {
  Texts texts;
  for (const Field& field : fields) texts.emplace_back(field.text);
  return texts;
}

struct SplitCase {
  std::string line;
  Texts fields;
};

TEST(FieldSplitterTest, SplitsByTheFieldRules) {
  const SplitCase cases[] = {
      // The rows of the list format's own table.
      {"a=b=0=1", {"a", "b", "0", "1"}},
      {"a = b = 0 = 1", {"a", "b", "0", "1"}},
      {"a b=c=0=1", {"a", "b", "c", "0", "1"}},
      {"=a=0=0", {"", "a", "0", "0"}},
      {"a=b=0=", {"a", "b", "0", ""}},
      {"a=b=0= ", {"a", "b", "0"}},
      {"a==b", {"a", "", "b"}},
      {"a=b=0=0=x", {"a", "b", "0", "0", "x"}},
      // Blanks are every byte from 0x01 to 0x20.
      {" ", {}},
      {"\t a\x01=\x1F b\x20", {"a", "b"}},
      {"a\x7F"
       "b=c",
       {"a\x7F"
        "b",
        "c"}},
      {"=", {"", ""}},
      {"= ", {""}},
      {"a =", {"a", ""}},
      {"a= =b", {"a", "", "b"}},
      // Quoted fields.
      {"\"a b\"=\"c=d\"", {"a b", "c=d"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"\"=x", {"", "x"}},
      {"\"a\"b=c", {"a", "b", "c"}},
      {"\"a\" b", {"a", "b"}},
      {"a\"b\"=c", {"a\"b\"", "c"}},
      {"\"abc=d e", {"abc=d e"}},
      {"\"ab\"\"=c", {"ab\"=c"}},
      {"x=\"ab", {"x", "ab"}},
      // Only the text before the first NUL takes part.
      {"a\0=b=0=0"s, {"a"}},
      {"\0a=b=0=0"s, {}},
      {"\"a\0\"=b"s, {"a"}},
      // A double-byte character is never split, whatever its second byte.
      {"\xD6\xD0\xCE\xC4=b", {"\xD6\xD0\xCE\xC4", "b"}},
      {"\x81\x3D=b", {"\x81\x3D", "b"}},
      {"\x81\x20x y", {"\x81\x20x", "y"}},
      {"\"\x81\"\"=y", {"\x81\"", "y"}},
      {"\"\x81\"\"\"=y", {"\x81\"\"=y"}},
      {"a=\x81", {"a", "\x81"}},
      {"\x80=\xFF", {"\x80", "\xFF"}},
  };
  FieldSplitter splitter;
  for (const SplitCase& c : cases) {
    EXPECT_EQ(TextsOf(splitter.Split(c.line)), c.fields) << ::testing::PrintToString(c.line);
  }
}

TEST(FieldSplitterTest, MarksFieldsThatABlankAloneSeparated) {
  const struct {
    const char* line;
    std::vector<bool> split_by_blank;
  } cases[] = {
      {"a b=c", {true, false, false}}, {"a = b\t=c", {false, false, false}},
      {"a=b ", {false, false}},        {"\"a\" b", {true, false}},
      {"\"a\"b", {false, false}},      {"a=b=\"x y\"=1", {false, false, false, false}},
  };
  FieldSplitter splitter;
  for (const auto& c : cases) {
    std::vector<bool> marks;
    for (const Field& field : splitter.Split(c.line)) marks.push_back(field.split_by_blank);
    EXPECT_EQ(marks, c.split_by_blank) << c.line;
  }
}

TEST(FieldSplitterTest, StopsAtTheFieldLimit) {
  FieldSplitter splitter;
  EXPECT_EQ(TextsOf(splitter.Split("a b c d e f", 4)), (Texts{"a", "b", "c", "d"}));
  EXPECT_EQ(TextsOf(splitter.Split("a=b=c=", 3)), (Texts{"a", "b", "c"}));
  EXPECT_EQ(TextsOf(splitter.Split("a=b=c=", 4)), (Texts{"a", "b", "c", ""}));
}

// The fields of one line are views into the splitter's storage: quoted text of several fields must
// survive the splitting of the fields after it.
TEST(FieldSplitterTest, QuotedFieldsStayIntactAcrossLines) {
  FieldSplitter splitter;
  splitter.Split("\"short\"");
  const std::string line = "\"" + std::string(300, 'a') + "\"=\"" + std::string(300, 'b') + "\"\"\"";
  EXPECT_EQ(TextsOf(splitter.Split(line)), (Texts{std::string(300, 'a'), std::string(300, 'b') + "\""}));
}

}  // namespace
}  // namespace quorvel
