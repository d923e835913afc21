#include "directory/field_splitter.h"

#include "directory/byte_scan.h"

namespace quorvel {
namespace {

bool IsBlank(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x01 && byte <= 0x20;
}

bool IsLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x81 && byte <= 0xFE;
}

// Whether the byte at `at` is the second byte of a double-byte character, `start` being the start of
// a character before it. Every byte outside the lead range ends a character, so only the run of
// lead-range bytes just before `at` decides: an odd run leaves its last byte waiting for `at`.
bool IsSecondByte(const char* start, const char* at) {
  const char* run = at;
  while (run > start && IsLeadByte(run[-1])) --run;
  return (at - run) % 2 == 1;
}

}  // namespace

std::span<const Field> FieldSplitter::Split(std::string_view line, std::size_t max_fields) {
  fields_.clear();
  quoted_text_.clear();
  // Quoted text is never longer than the line, so this reserve keeps views into it valid.
  quoted_text_.reserve(line.size());
  if (max_fields == 0) return fields_;

  const char* at = line.data();
  // Only the text before the first NUL takes part: `end` moves to that NUL when the scan meets it,
  // which saves a pass over every line for a byte that hardly ever occurs.
  const char* end = at + line.size();
  const auto at_nul = [&] {
    if (at < end && *at == '\0') end = at;
    return at == end;
  };
  const auto skip_blanks = [&] {
    while (at < end && IsBlank(*at)) ++at;
    at_nul();
  };

  skip_blanks();
  while (at < end) {
    Field field;
    bool unterminated = false;
    if (*at == '"') {
      const std::size_t start = quoted_text_.size();
      ++at;
      unterminated = true;
      while (!at_nul()) {
        if (*at == '"') {
          if (at + 1 < end && at[1] == '"') {
            quoted_text_ += '"';
            at += 2;
            continue;
          }
          ++at;
          unterminated = false;
          break;
        }
        const std::size_t length = IsLeadByte(*at) && at + 1 < end && at[1] != '\0' ? 2 : 1;
        quoted_text_.append(at, length);
        at += length;
      }
      field.text = std::string_view(quoted_text_).substr(start);
    } else {
      const char* start = at;
      at = byte_scan::FindFieldStop(at, end);
      // A blank or "=" that is the second byte of a double-byte character ends nothing; a NUL always
      // ends the text.
      while (at < end && *at != '\0' && IsSecondByte(start, at)) at = byte_scan::FindFieldStop(at + 1, end);
      field.text = std::string_view(start, static_cast<std::size_t>(at - start));
      at_nul();
    }
    fields_.push_back(field);
    if (unterminated) break;

    const char* field_end = at;
    skip_blanks();
    fields_.back().split_by_blank = at > field_end && at < end && *at != '=';
    if (fields_.size() == max_fields) break;
    if (at < end && *at == '=') {
      if (at + 1 == end || at[1] == '\0') {
        fields_.push_back(Field{});
        break;
      }
      ++at;
      skip_blanks();
    }
  }
  return fields_;
}

}  // namespace quorvel
