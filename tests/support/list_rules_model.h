#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::test_support {

// The list file's reading rules written out as plainly as they can be, a character at a time, with no
// regard for speed. Tests and fuzz targets hold the streaming reader, the splitter and the number rule
// against them.

// The lines of a list text, up to its end: the text ends at its first Ctrl-Z, LF ends a line, and
// every CR is dropped. Lines after an empty one are listed too; the list's own end is the caller's.
std::vector<std::string> ModelLines(std::string text);

struct ModelField {
  std::string text;
  bool split_by_blank = false;
  bool operator==(const ModelField&) const = default;
};

// The field rules, step by step, with "=" as the delimiter.
std::vector<ModelField> ModelSplit(std::string line);

// The number rule of the category and access fields.
std::int32_t ModelNumber(std::string_view field);

}  // namespace quorvel::test_support
