#include "core/sitelist/field_splitter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/list_rules_model.h"

namespace quorvel::test_support {
void PrintTo(const ModelField& field, std::ostream* out) {
  *out << ::testing::PrintToString(field.text) << (field.split_by_blank ? " (blank)" : "");
}
}  // namespace quorvel::test_support

namespace quorvel {
namespace {

using namespace std::string_literals;
using Texts = std::vector<std::string>;
using test_support::ModelField;
using test_support::ModelSplit;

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
      // The same past 64 bytes, where a line without blanks or quotes is scanned another way: a "=" that
      // is a second byte stays inside its character there too, also across the scan's 16-byte steps.
      {std::string(70, 'a') + "\x81\x3D=b", {std::string(70, 'a') + "\x81\x3D", "b"}},
      {std::string(63, 'a') + "\x81\x3D" + std::string(30, 'c') + "=b",
       {std::string(63, 'a') + "\x81\x3D" + std::string(30, 'c'), "b"}},
      {std::string(70, 'a') + "\x81\x81=b", {std::string(70, 'a') + "\x81\x81", "b"}},
  };
  FieldSplitter splitter;
  for (const SplitCase& c : cases) {
    EXPECT_EQ(TextsOf(splitter.Split(c.line)), c.fields) << ::testing::PrintToString(c.line);
  }
}

// Random lines of the bytes that matter, at lengths around the scan's eight-byte steps.
TEST(FieldSplitterTest, RandomLinesSplitAsTheRulesSay) {
  std::mt19937 random(20240611);
  const std::string bytes = "ab=  \t\"\"\x81\xD6\xD0\x40\x7F\x80\xFF\x01\0"s;
  FieldSplitter splitter;
  for (int round = 0; round < 20000; ++round) {
    std::string line(std::uniform_int_distribution<std::size_t>(0, 70)(random), 'a');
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

// The short way for the lines nearly every list consists of (no blank, NUL or quote; at most 63
// bytes) gives the first four fields Split() gives, and it is taken whenever no "=" follows a byte
// from 0x80 up.
TEST(FieldSplitterTest, PlainEntryLinesSplitAsTheRulesSay) {
  std::mt19937 random(20261218);
  const std::string bytes = "ab==\x81\xD6\xD0\x40\x7F\x80\xFF#";
  FieldSplitter splitter;
  int short_ways = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string line(std::uniform_int_distribution<std::size_t>(0, 63)(random), 'a');
    for (char& c : line) c = bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)];
    uint64_t equals = 0;
    bool after_high = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '=') continue;
      equals |= uint64_t{1} << i;
      after_high = after_high || (i > 0 && static_cast<unsigned char>(line[i - 1]) >= 0x80);
    }
    const Texts expected = TextsOf(splitter.Split(line, 4));
    std::string_view fields[4];
    if (!SplitPlainEntry(line, equals, fields)) {
      EXPECT_TRUE(expected.size() < 4 || after_high) << ::testing::PrintToString(line) << " took the long way";
      continue;
    }
    ++short_ways;
    EXPECT_EQ((Texts{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3])}),
              expected)
        << ::testing::PrintToString(line);
  }
  EXPECT_GT(short_ways, 1000);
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
