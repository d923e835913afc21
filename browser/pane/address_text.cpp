#include "browser/pane/address_text.h"

#include "browser/common/ascii_text.h"
#include "browser/common/translation.h"
#include "core/common/gbk_text.h"

namespace quorvel {
namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The address as the engine's URL parser reads it: control characters and blanks at the start
// dropped, tabs and line breaks removed wherever they are.
std::string AsParserReadsIt(std::string_view address) {
  std::size_t at = 0;
  while (at < address.size() && static_cast<unsigned char>(address[at]) <= 0x20) ++at;
  std::string text;
  text.reserve(address.size() - at);
  for (; at < address.size(); ++at) {
    const char c = address[at];
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  }
  return text;
}

// A port: digits up to the end of the address or to its path, query or fragment.
bool StartsWithPort(std::string_view rest) {
  std::size_t digits = 0;
  while (digits < rest.size() && IsAsciiDigit(rest[digits])) ++digits;
  return digits > 0 &&
         (digits == rest.size() || rest[digits] == '/' || rest[digits] == '?' || rest[digits] == '#');
}

// "name:" at the very start, name being a letter followed by letters, digits, "+", "-" or ".";
// in lower case. A name followed by a port is a host ("localhost:8080", "www.site.example:81/x"):
// the list writes web addresses without a scheme, and such an entry means the web server there.
std::string SchemeOf(std::string_view text) {
  const std::size_t colon = SchemeLength(text);
  if (colon == 0 || StartsWithPort(text.substr(colon + 1))) return {};
  return AsciiLower(text.substr(0, colon));
}

}  // namespace

std::string WidenAddress(std::string_view gbk_address) {
  std::string address = AsParserReadsIt(GbkToUtf8(gbk_address));
  if (address.empty()) return {};
  // The engine refuses a bare host name ("The URL can't be shown"), and every address of the
  // built-in list is one: it is opened as a web address.
  if (SchemeOf(address).empty()) address.insert(0, "http://");
  return address;
}

std::string AddressScheme(std::string_view address) { return SchemeOf(AsParserReadsIt(address)); }

bool IsWebAddress(std::string_view gbk_address) {
  // Decided on the decoded text, as the engine receives it: a GBK lead byte may join the byte after it.
  const std::string scheme = AddressScheme(GbkToUtf8(gbk_address));
  return scheme.empty() || scheme == "http" || scheme == "https";
}

std::string AddressNotAllowedMessage(std::string_view address) {
  // The message is the program's 8-bit text, as the address is.
  return FillIn(Utf8ToGbk(Translate("Address not allowed: %s")), {address});
}

}  // namespace quorvel
