#include "directory/field_splitter.h"

#include <gtest/gtest.h>

#include <random>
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
      {"a=\0b"s, {"a", ""}},
      {"a= \0"s, {"a"}},
      {"a\x81\0=b"s, {"a\x81"}},
      {"\"a\x81\0\""s, {"a\x81"}},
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

// The field rules step by step, a character at a time, as plainly as they can be written.
struct ModelField {
  std::string text;
  bool split_by_blank = false;
  bool operator==(const ModelField&) const = default;
};

void PrintTo(const ModelField& field, std::ostream* out) {
  *out << ::testing::PrintToString(field.text) << (field.split_by_blank ? " (blank)" : "");
}

std::vector<ModelField> ModelSplit(std::string line) {
  line = line.substr(0, line.find('\0'));
  const std::size_t n = line.size();
  const auto char_length = [&](std::size_t i) -> std::size_t {
    const auto byte = static_cast<unsigned char>(line[i]);
    return byte >= 0x81 && byte <= 0xFE && i + 1 < n ? 2 : 1;
  };
  const auto is = [&](std::size_t i, char c) { return i < n && char_length(i) == 1 && line[i] == c; };
  const auto is_blank = [&](std::size_t i) {
    return i < n && char_length(i) == 1 && line[i] >= 0x01 && line[i] <= 0x20;
  };
  std::vector<ModelField> fields;
  std::size_t i = 0;
  while (is_blank(i)) ++i;  // 1. skip blanks
  while (i < n) {           // 2. stop at the end
    ModelField field;
    bool closed = true;
    if (is(i, '"')) {  // 3. a quoted field
      closed = false;
      for (++i; i < n;) {
        if (is(i, '"') && is(i + 1, '"')) {
          field.text += '"';
          i += 2;
        } else if (is(i, '"')) {
          ++i;
          closed = true;
          break;
        } else {
          field.text += line.substr(i, char_length(i));
          i += char_length(i);
        }
      }
    } else {  // 4. up to a blank, "=" or the end
      const std::size_t start = i;
      while (i < n && !is_blank(i) && !is(i, '=')) i += char_length(i);
      field.text = line.substr(start, i - start);
    }
    fields.push_back(field);  // 5.
    if (!closed) break;
    const std::size_t field_end = i;
    while (is_blank(i)) ++i;  // 6.
    fields.back().split_by_blank = i > field_end && i < n && !is(i, '=');
    if (is(i, '=')) {  // 7.
      if (i + 1 == n) fields.push_back({});
      ++i;
      while (is_blank(i)) ++i;
    }
  }
  return fields;
}

// Random lines of the bytes that matter, at lengths around the scan's steps and its short-line limit. Lines
// without blanks, quotes and NULs split by a shorter way, so they are drawn from an alphabet of their own
// too.
TEST(FieldSplitterTest, RandomLinesSplitAsTheRulesSay) {
  std::mt19937 random(20240611);
  const std::string alphabets[] = {"ab=  \t\"\"\x81\xD6\xD0\x40\x7F\x80\xFF\x01\0"s,
                                   "ab==\x21\x81\xD6\xD0\x40\x7F\x80\xFE\xFF"s};
  FieldSplitter splitter;
  for (const std::string& bytes : alphabets) {
    for (int round = 0; round < 20000; ++round) {
      std::string line(std::uniform_int_distribution<std::size_t>(0, 100)(random), 'a');
      for (char& c : line) c = bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)];
      if (round % 2 == 0) std::erase(line, '\0');
      const std::vector<ModelField> expected = ModelSplit(line);
      std::vector<ModelField> got;
      for (const Field& field : splitter.Split(line))
        got.push_back({std::string(field.text), field.split_by_blank});
      ASSERT_EQ(got, expected) << ::testing::PrintToString(line);
      got.clear();
      for (const Field& field : splitter.Split(line, 4))
        got.push_back({std::string(field.text), field.split_by_blank});
      ASSERT_EQ(got, std::vector<ModelField>(expected.begin(),
                                             expected.begin() + std::min<std::size_t>(4, expected.size())))
          << ::testing::PrintToString(line) << ", at most 4 fields";
    }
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
