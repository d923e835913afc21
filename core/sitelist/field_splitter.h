#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct Field {
  std::string_view text;        // valid until the next Split()
  bool split_by_blank = false;  // blanks alone, with no "=", separate it from the field after it
};

// Splits a list line into fields:
//  - only the text before the line's first NUL takes part;
//  - a blank is any byte from 0x01 to 0x20; blanks and "=" both separate fields, and blanks around
//    a "=" are dropped; a "=" with only blanks before it (at the start, or after another "=") gives an
//    empty field, and so does a "=" that is the very last byte of the text;
//  - a double quote at the start of a field opens a quoted field, which runs to the next quote not
//    directly followed by another; inside it a pair of quotes stands for one quote. Without a closing
//    quote it takes the rest of the text. Text right after the closing quote starts a new field;
//  - the scan moves by GBK characters: a byte from 0x81 to 0xFE and the byte after it are one
//    character, which is never a blank, a "=" or a quote.
// The splitter keeps its storage between lines, so splitting allocates only while lines grow.
class FieldSplitter {
 public:
  // The fields of `line`, at most `max_fields` of them (the scan stops there).
  std::span<const Field> Split(std::string_view line,
                               std::size_t max_fields = std::numeric_limits<std::size_t>::max());

 private:
  void SplitAtEquals(std::string_view line, uint64_t equals, std::size_t max_fields);
  void SplitAtEquals(std::string_view line, std::size_t max_fields);
  void SplitByAllRules(std::string_view line, std::size_t max_fields);
  Field& Append(std::string_view text);

  std::vector<Field> fields_;  // storage: the first count_ hold this line's fields
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;  // fields_.size(), kept apart as the bound Append tests
  std::string quoted_text_;   // the text of quoted fields, with each pair of quotes made one
};

namespace detail {
// Whether one of the "=" at offsets `at`, `count` of them in a row, is the second byte of a
// double-byte character.
bool SplitsACharacter(const char* text, const std::size_t* at, int count);
}  // namespace detail

// The four fields of an entry line, read from a plain line (PlainLine: no blank, NUL or quote, at
// most 63 bytes, its "=" marked in `equals`, bit i for byte i) as Split(line, 4) reads them when
// the line has three "=" or more, none of them the second byte of a double-byte character: the text
// before the first, between the first and the second, the second and the third, and from the third
// up to the fourth or the end. False, with `fields` unset, for any other line, which Split() reads.
[[gnu::always_inline]] inline bool SplitPlainEntry(std::string_view line, uint64_t equals,
                                                   std::string_view (&fields)[4]) {
  const uint64_t second = equals & (equals - 1);
  const uint64_t third = second & (second - 1);
  const uint64_t fourth = third & (third - 1);
  if (third == 0) return false;
  const char* const text = line.data();
  const std::size_t at0 = static_cast<std::size_t>(std::countr_zero(equals));
  const std::size_t at1 = static_cast<std::size_t>(std::countr_zero(second));
  const std::size_t at2 = static_cast<std::size_t>(std::countr_zero(third));
  const std::size_t at3 = fourth != 0 ? static_cast<std::size_t>(std::countr_zero(fourth)) : line.size();
  // Only a "=" right after a byte from 0x81 to 0xFE can belong to a character, so the others surely
  // separate fields; where a byte from 0x80 up comes before one, the bytes before it decide.
  const char before = static_cast<char>((at0 > 0 ? text[at0 - 1] : 0) | text[at1 - 1] | text[at2 - 1] |
                                        (fourth != 0 ? text[at3 - 1] : 0));
  if (static_cast<unsigned char>(before) >= 0x80) [[unlikely]] {
    const std::size_t at[4] = {at0, at1, at2, at3};
    if (detail::SplitsACharacter(text, at, fourth != 0 ? 4 : 3)) return false;
  }
  fields[0] = {text, at0};
  fields[1] = {text + at0 + 1, at1 - at0 - 1};
  fields[2] = {text + at1 + 1, at2 - at1 - 1};
  fields[3] = {text + at2 + 1, at3 - at2 - 1};
  return true;
}

}  // namespace quorvel
