// One list line through the field splitter, and every field through the number rule.
//
// Holds, for the splitter: the fields are those the rules give (tests/support/list_rules_model.h), and a
// field limit only cuts the list short; an unquoted field starts and ends on a character boundary of
// the line read by GBK characters (a byte from 0x81 to 0xFE and the byte after it), so it never splits
// a double-byte character and never ends on a lead byte whose second byte is still in the text; it
// holds no NUL, and a blank (0x01 to 0x20) or "=" only as the second byte of a double-byte character.
// For the number rule: its value equals the rule written out plainly, which for a decimal field is the
// value std::from_chars reads when it fits in 32 bits; spaces before a number change nothing, and any
// byte after it makes it 0.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/sitelist/field_splitter.h"
#include "core/sitelist/number_rule.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/list_rules_model.h"

namespace quorvel {
namespace {

bool IsLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x81 && byte <= 0xFE;
}

bool IsBlank(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x01 && byte <= 0x20;
}

// Where the characters of `text` start, read by GBK characters; the end of the text counts as one.
std::vector<bool> CharacterStarts(std::string_view text) {
  std::vector<bool> starts(text.size() + 1, false);
  for (std::size_t i = 0; i < text.size();) {
    starts[i] = true;
    i += IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
  }
  starts[text.size()] = true;
  return starts;
}

void CheckUnquotedField(std::string_view text, const std::vector<bool>& starts, std::string_view field) {
  const std::size_t begin = static_cast<std::size_t>(field.data() - text.data());
  const std::size_t end = begin + field.size();
  FUZZ_CHECK(starts[begin] && starts[end]);
  for (std::size_t i = begin; i < end;) {
    const bool double_byte = IsLeadByte(text[i]) && i + 1 < text.size();
    FUZZ_CHECK(text[i] != '\0');
    if (double_byte) {
      FUZZ_CHECK(i + 1 < end);
      FUZZ_CHECK(text[i + 1] != '\0');
      i += 2;
    } else {
      FUZZ_CHECK(!IsBlank(text[i]) && text[i] != '=');
      ++i;
    }
  }
}

// The rule for plain decimal fields, by the standard library.
bool IsDecimalForm(std::string_view field) {
  const std::size_t digits = field.find_first_not_of(' ');
  if (digits == std::string_view::npos) return false;
  std::string_view rest = field.substr(digits);
  if (rest.front() == '+' || rest.front() == '-') rest.remove_prefix(1);
  return !rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos;
}

int32_t DecimalByStandardLibrary(std::string_view field) {
  field.remove_prefix(field.find_first_not_of(' '));
  if (field.front() == '+') field.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size() ? value : 0;
}

void CheckNumber(std::string_view field) {
  const int32_t value = ReadNumber(field);
  FUZZ_CHECK(value == test_support::ModelNumber(field));
  if (IsDecimalForm(field)) FUZZ_CHECK(value == DecimalByStandardLibrary(field));
  const std::string text(field);
  FUZZ_CHECK(ReadNumber("  " + text) == value);
  FUZZ_CHECK(ReadNumber(text + " ") == 0);
  FUZZ_CHECK(ReadNumber(text + "0x") == 0);
}

}  // namespace
}  // namespace quorvel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quorvel;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string_view text = line.substr(0, line.find('\0'));
  const std::vector<bool> starts = CharacterStarts(text);
  const std::vector<test_support::ModelField> expected = test_support::ModelSplit(std::string(line));

  FieldSplitter splitter;
  const std::span<const Field> fields = splitter.Split(line);
  FUZZ_CHECK(fields.size() == expected.size());
  const char* last_end = text.data();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    FUZZ_CHECK(fields[i].text == expected[i].text);
    FUZZ_CHECK(fields[i].split_by_blank == expected[i].split_by_blank);
    const bool unquoted =
        fields[i].text.data() >= text.data() && fields[i].text.data() <= text.data() + text.size();
    if (unquoted && !fields[i].text.empty()) {
      CheckUnquotedField(text, starts, fields[i].text);
      FUZZ_CHECK(fields[i].text.data() >= last_end);  // in the order of the line
      last_end = fields[i].text.data() + fields[i].text.size();
    }
    FUZZ_CHECK(fields[i].text.find('\0') == std::string_view::npos);
    CheckNumber(fields[i].text);
  }
  CheckNumber(line);

  // A field limit stops the scan there: the same first fields, no more.
  const std::size_t limit = size % 6;
  const std::span<const Field> first = splitter.Split(line, limit);
  FUZZ_CHECK(first.size() == std::min(limit, expected.size()));
  for (std::size_t i = 0; i < first.size(); ++i) FUZZ_CHECK(first[i].text == expected[i].text);
  return 0;
}
