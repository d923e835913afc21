#include "core/builtin/builtin_content.h"

namespace quorvel {

// The page is handed to the browser pane as one text whose only line end is CR LF, whatever the stored
// bytes used. A zero byte ends the text, as it would end a C string.
std::string NormalizePageLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::string text;
  text.reserve(bytes.size() + 2);
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      text.append(bytes.substr(start));
      text += "\r\n";
      break;
    }
    text.append(bytes.substr(start, end - start));
    text += "\r\n";
    start = end + 1;
    if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return text;
}

}  // namespace quorvel
