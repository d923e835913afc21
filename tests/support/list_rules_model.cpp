/*
 * Turns list text into lines, a line into fields, and a numeric field into a 32-bit value. The
 * three functions share no state and do not call each other, so the caller passes results from one
 * to the next. None of them reports an error: an unclosed quote ends the field list early, and a
 * malformed number gives 0.
 */
#include "tests/support/list_rules_model.h"

#include <algorithm>
#include <charconv>

namespace quorvel::test_support {

std::vector<std::string> ModelLines(std::string text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string line = text.substr(0, lf);
    std::erase(line, '\r');
    lines.push_back(line);
    // A final LF adds no empty line: "a\n" gives one line, while "a\n\nb" gives "a", "" and "b".
    if (lf == std::string::npos) break;
    text.erase(0, lf + 1);
  }
  return lines;
}

std::vector<ModelField> ModelSplit(std::string line) {
  line = line.substr(0, line.find('\0'));
  const std::size_t n = line.size();
  const auto char_length = [&](std::size_t i) -> std::size_t {
    const auto byte = static_cast<unsigned char>(line[i]);
    // A byte from 0x81 to 0xFE takes the next byte with it, so a quote, blank or "=" in second
    // place is not read as one. At the end of the line it stands alone.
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
    // Without a closing quote the field has taken the rest of the line, so nothing is left to
    // split.
    if (!closed) break;
    const std::size_t field_end = i;
    while (is_blank(i)) ++i;  // 6.
    // "a b" marks the first field; "a =b" and a trailing blank do not.
    fields.back().split_by_blank = i > field_end && i < n && !is(i, '=');
    if (is(i, '=')) {  // 7.
      // "a=" gives two fields, "a" and an empty one.
      if (i + 1 == n) fields.push_back({});
      ++i;
      while (is_blank(i)) ++i;
    }
  }
  return fields;
}

std::int32_t ModelNumber(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;  // 1. spaces only
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {  // 2. at most one sign
    negative = field[i] == '-';
    ++i;
  }
  std::string_view digits = field.substr(i);
  int base = 10;
  for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {  // 3. a hexadecimal prefix
    if (digits.starts_with(prefix)) {
      digits.remove_prefix(prefix.size());
      base = 16;
      break;
    }
  }
  if (digits.empty()) return 0;
  const bool all_digits = std::ranges::all_of(digits, [base](char c) {
    return (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
  });
  if (!all_digits) return 0;  // 4. nothing after the digits
  // For all zeros the search gives npos, min turns that into the full length, and the empty
  // remainder leaves value at 0.
  const std::string_view significant = digits.substr(std::min(digits.size(), digits.find_first_not_of('0')));
  // Leading zeros do not count here, and ten decimal digits still fit in 64 bits for the range
  // check below.
  if (significant.size() > (base == 16 ? 8u : 10u)) return 0;
  std::int64_t value = 0;
  std::from_chars(significant.data(), significant.data() + significant.size(), value, base);
  if (base == 16) {
    // A 32-bit pattern, negated in 32-bit arithmetic.
    std::uint32_t pattern = static_cast<std::uint32_t>(value);
    // -0x1 becomes 0xFFFFFFFF, which reads as -1; -0xFFFFFFFF becomes 1.
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace quorvel::test_support
