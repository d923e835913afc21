#include "directory/field_splitter.h"

#include <cstring>

namespace quorvel {
namespace {

constexpr char kDelimiter = '=';
constexpr char kQuote = '"';

bool IsBlank(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x01 && byte <= 0x20;
}

bool IsLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x81 && byte <= 0xFE;
}

// The length of the character at `at`: two bytes for a GBK lead byte with a byte after it.
std::size_t CharLength(std::string_view text, std::size_t at) {
  return IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

// Blanks are single bytes, so a lead byte stops the skip like any other character.
std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

}  // namespace

std::span<const Field> FieldSplitter::Split(std::string_view line, std::size_t max_fields) {
  if (const void* nul = std::memchr(line.data(), '\0', line.size())) {
    line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
  }
  fields_.clear();
  quoted_text_.clear();
  // Quoted text is never longer than the line, so this reserve keeps views into it valid.
  quoted_text_.reserve(line.size());
  if (max_fields == 0) return {};

  std::size_t at = SkipBlanks(line, 0);
  while (at < line.size()) {
    Field field;
    bool unterminated = false;
    if (line[at] == kQuote) {
      const std::size_t start = quoted_text_.size();
      ++at;
      unterminated = true;
      while (at < line.size()) {
        if (line[at] == kQuote) {
          if (at + 1 < line.size() && line[at + 1] == kQuote) {
            quoted_text_ += kQuote;
            at += 2;
            continue;
          }
          ++at;
          unterminated = false;
          break;
        }
        const std::size_t length = CharLength(line, at);
        quoted_text_.append(line.substr(at, length));
        at += length;
      }
      field.text = std::string_view(quoted_text_).substr(start);
    } else {
      const std::size_t start = at;
      while (at < line.size() && line[at] != kDelimiter && !IsBlank(line[at])) at += CharLength(line, at);
      field.text = line.substr(start, at - start);
    }
    fields_.push_back(field);
    if (unterminated) break;

    const std::size_t field_end = at;
    at = SkipBlanks(line, at);
    fields_.back().split_by_blank = at > field_end && at < line.size() && line[at] != kDelimiter;
    if (fields_.size() == max_fields) break;
    if (at < line.size() && line[at] == kDelimiter) {
      if (at + 1 == line.size()) {
        fields_.push_back(Field{});
        break;
      }
      at = SkipBlanks(line, at + 1);
    }
  }
  return fields_;
}

}  // namespace quorvel
