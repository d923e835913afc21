#include "browser/address_text.h"

#include "core/common/gbk_text.h"

namespace quorvel {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSchemeCharacter(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// "name:" at the very start, name being a letter followed by letters, digits, "+", "-" or ".".
bool HasScheme(std::string_view address) {
  if (address.empty() || !IsAsciiLetter(address.front())) return false;
  for (std::size_t i = 1; i < address.size(); ++i) {
    if (address[i] == ':') return true;
    if (!IsSchemeCharacter(address[i])) return false;
  }
  return false;
}

}  // namespace

std::string WidenAddress(std::string_view gbk_address) {
  if (gbk_address.empty()) return {};
  std::string address = GbkToUtf8(gbk_address);
  // The engine refuses a bare host name ("The URL can't be shown"), and every address of the
  // built-in list is one: it is opened as a web address.
  if (!HasScheme(address)) address.insert(0, "http://");
  return address;
}

bool IsScriptAddress(std::string_view address) {
  // Read the address as the engine's URL parser does: it drops leading control characters and
  // blanks, drops tabs and line breaks anywhere, and folds the scheme's ASCII letters.
  std::size_t at = 0;
  while (at < address.size() && static_cast<unsigned char>(address[at]) <= 0x20) ++at;
  constexpr std::string_view kScheme = "javascript:";
  std::size_t matched = 0;
  for (; at < address.size() && matched < kScheme.size(); ++at) {
    const char c = address[at];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (AsciiLower(c) != kScheme[matched]) return false;
    ++matched;
  }
  return matched == kScheme.size();
}

}  // namespace quorvel
