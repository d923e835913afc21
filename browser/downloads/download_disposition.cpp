#include "browser/downloads/download_disposition.h"

#include <algorithm>

#include "browser/common/ascii_text.h"

namespace quorvel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads a value starting at `at` (blanks already skipped) and leaves `at` on the ";" after it or at
// the end.
std::string ReadValue(std::string_view header, std::size_t& at) {
  if (at < header.size() && header[at] == '"') {
    std::string value;
    for (++at; at < header.size() && header[at] != '"'; ++at) {
      if (header[at] == '\\' && at + 1 < header.size()) ++at;
      value += header[at];
    }
    // After the closing quote, anything up to the next ";" is not part of the value.
    at = std::min(header.find(';', at), header.size());
    return value;
  }
  const std::size_t end = std::min(header.find(';', at), header.size());
  const std::string value(TrimBlanks(header.substr(at, end - at)));
  at = end;
  return value;
}

}  // namespace

Disposition ParseDisposition(std::string_view header) {
  Disposition result;
  std::size_t at = 0;
  const std::size_t first_end = std::min(header.find(';'), header.size());
  const std::string_view first = TrimBlanks(header.substr(0, first_end));
  // Some servers leave the type out and start with "filename=...".
  if (first.find('=') == std::string_view::npos) {
    result.type = AsciiLower(first);
    at = first_end;
  }
  while (at < header.size()) {
    if (header[at] == ';') ++at;
    while (at < header.size() && IsBlank(header[at])) ++at;
    const std::size_t name_end = std::min(header.find_first_of("=;", at), header.size());
    const std::string name = AsciiLower(TrimBlanks(header.substr(at, name_end - at)));
    at = name_end;
    if (at >= header.size() || header[at] != '=') continue;
    ++at;
    while (at < header.size() && IsBlank(header[at])) ++at;
    std::string value = ReadValue(header, at);
    if (name == "filename" && !result.filename) result.filename = std::move(value);
    if (name == "filename*" && !result.extended_name) result.extended_name = std::move(value);
  }
  return result;
}

bool IsAttachment(std::string_view header) { return ParseDisposition(header).type == "attachment"; }

}  // namespace quorvel
