#include "app/display_text.h"

#include <string>

#include "core/common/gbk_text.h"

namespace quorvel {

wxString GbkToDisplay(std::string_view gbk) {
  // Every caption of the list passes here on the start-up path: decode into a buffer kept for the
  // next caption, and hand the code points to the toolkit as they are when its wide characters are
  // code points, so that nothing is converted twice.
  thread_local std::u32string code_points;
  code_points.clear();
  AppendGbkCodePoints(gbk, code_points);
  if constexpr (sizeof(wchar_t) == sizeof(char32_t) && wxUSE_UNICODE_WCHAR) {
    return wxString(reinterpret_cast<const wchar_t*>(code_points.data()), code_points.size());
  } else {
    return wxString::FromUTF8(GbkToUtf8(gbk));
  }
}

wxString ToDisplayText(std::string_view message) {
  const wxString utf8 = wxString::FromUTF8(message.data(), message.size());
  if (!utf8.empty() || message.empty()) return utf8;
  return GbkToDisplay(message);
}

}  // namespace quorvel
