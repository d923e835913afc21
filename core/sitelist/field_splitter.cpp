#include "core/sitelist/field_splitter.h"

#include <bit>
#include <cstring>

#include "core/sitelist/byte_scan.h"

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
  if (at == start || !IsLeadByte(at[-1])) return false;
  const char* run = at - 1;
  while (run > start && IsLeadByte(run[-1])) --run;
  return (at - run) % 2 == 1;
}

}  // namespace

bool detail::SplitsACharacter(const char* text, const std::size_t* at, int count) {
  const char* start = text;
  for (int i = 0; i < count; ++i) {
    if (IsSecondByte(start, text + at[i])) return true;
    start = text + at[i] + 1;
  }
  return false;
}

// Once per field: the storage grows only while lines hold more fields than any line before.
inline Field& FieldSplitter::Append(std::string_view text) {
  if (count_ == capacity_) [[unlikely]] {
    fields_.resize(capacity_ * 2 + 8);
    capacity_ = fields_.size();
  }
  Field& field = fields_[count_++];
  field.text = text;
  field.split_by_blank = false;
  return field;
}

std::span<const Field> FieldSplitter::Split(std::string_view line, std::size_t max_fields) {
  count_ = 0;
  if (max_fields == 0 || line.empty()) return {};
  const char* const text = line.data();
  if (line.size() <= byte_scan::kShortLine) {
    const byte_scan::ShortLineMarks marks = byte_scan::MarkShortLine(text, line.size());
    if (marks.blank_or_quote) {
      SplitByAllRules(line, max_fields);
    } else {
      SplitAtEquals(line, marks.equals, max_fields);
    }
  } else if (byte_scan::HasBlankOrQuote(text, text + line.size())) {
    SplitByAllRules(line, max_fields);
  } else {
    SplitAtEquals(line, max_fields);
  }
  return {fields_.data(), count_};
}

// Without blanks, quotes or NULs every "=" that is not the second byte of a character ends a field,
// and nothing else does: "=" at the start gives an empty first field, two "=" in a row an empty
// field, a "=" at the end an empty last field. Most list lines take this way.
void FieldSplitter::SplitAtEquals(std::string_view line, uint64_t equals, std::size_t max_fields) {
  const char* const text = line.data();
  const char* start = text;
  for (; equals != 0; equals &= equals - 1) {
    const char* at = text + std::countr_zero(equals);
    if (IsSecondByte(start, at)) continue;
    Append({start, static_cast<std::size_t>(at - start)});
    if (count_ == max_fields) return;
    start = at + 1;
  }
  Append({start, static_cast<std::size_t>(text + line.size() - start)});
}

// The same for a line too long to mark at once.
void FieldSplitter::SplitAtEquals(std::string_view line, std::size_t max_fields) {
  const char* const text = line.data();
  const char* const end = text + line.size();
  for (const char* start = text;;) {
    const char* at = byte_scan::FindEquals(text, start, end);
    while (at < end && IsSecondByte(start, at)) at = byte_scan::FindEquals(text, at + 1, end);
    Append({start, static_cast<std::size_t>(at - start)});
    if (at == end || count_ == max_fields) return;
    start = at + 1;
  }
}

void FieldSplitter::SplitByAllRules(std::string_view line, std::size_t max_fields) {
  const char* const text = line.data();
  // Only the text before the first NUL takes part.
  const char* end = text + line.size();
  if (const void* nul = std::memchr(text, '\0', line.size())) end = static_cast<const char*>(nul);
  const char* at = text;
  const auto skip_blanks = [&] {
    while (at < end && IsBlank(*at)) ++at;
  };

  quoted_text_.clear();
  skip_blanks();
  while (at < end) {
    if (*at == '"') {
      // Quoted text is never longer than the line, so this reserve keeps views into it valid.
      if (quoted_text_.capacity() < line.size()) quoted_text_.reserve(line.size());
      const std::size_t start = quoted_text_.size();
      bool closed = false;
      for (++at; at < end;) {
        if (*at == '"') {
          if (at + 1 < end && at[1] == '"') {
            quoted_text_ += '"';
            at += 2;
            continue;
          }
          ++at;
          closed = true;
          break;
        }
        const std::size_t length = IsLeadByte(*at) && at + 1 < end ? 2 : 1;
        quoted_text_.append(at, length);
        at += length;
      }
      Append(std::string_view(quoted_text_).substr(start));
      if (!closed) return;
    } else {
      const char* start = at;
      at = byte_scan::FindFieldStop(text, at, end);
      // A blank or "=" that is the second byte of a double-byte character ends nothing.
      while (at < end && IsSecondByte(start, at)) at = byte_scan::FindFieldStop(text, at + 1, end);
      Append({start, static_cast<std::size_t>(at - start)});
    }

    const char* field_end = at;
    skip_blanks();
    fields_[count_ - 1].split_by_blank = at > field_end && at < end && *at != '=';
    if (count_ == max_fields) return;
    if (at < end && *at == '=') {
      if (at + 1 == end) {
        Append({});
        return;
      }
      ++at;
      skip_blanks();
    }
  }
}

}  // namespace quorvel
