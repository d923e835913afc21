#pragma once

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

}  // namespace quorvel
