#include "app/display_text.h"

#include <string>

#include "directory/gbk_text.h"

namespace quorvel {

wxString GbkToDisplay(std::string_view gbk) {
  const std::string utf8 = GbkToUtf8(gbk);
  return wxString::FromUTF8(utf8.data(), utf8.size());
}

wxString ToDisplayText(std::string_view message) {
  const wxString utf8 = wxString::FromUTF8(message.data(), message.size());
  if (!utf8.empty() || message.empty()) return utf8;
  return GbkToDisplay(message);
}

}  // namespace quorvel
