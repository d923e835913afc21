/*
 * Takes the web address out of a download manager's link, which carries it in base64 between marks
 * that depend on the scheme. UnwrapDownloadLink finds the scheme's form, undoes percent escapes,
 * decodes the base64, strips the marks and blanks, brings the text to UTF-8 and checks that it is
 * an http or https address. The first step that fails decides the result. The address is filled in
 * only when that last check is reached, whether it passes or not, so a refusal can name it.
 */
#include "browser/links/wrapped_link.h"

#include <array>

#include "browser/common/ascii_text.h"
#include "core/common/gbk_text.h"

namespace quorvel {
namespace {

struct ManagerForm {
  std::string_view scheme;
  std::string_view before;  // the marks around the address inside
  std::string_view after;
};

// Empty marks, as for qqdl, match any text and strip nothing, so such a form needs no case of its
// own.
constexpr std::array<ManagerForm, 3> kForms = {{
    {"thunder", "AA", "ZZ"},
    {"flashget", "[FLASHGET]", "[FLASHGET]"},
    {"qqdl", "", ""},
}};

const ManagerForm* FormOf(std::string_view scheme) {
  for (const ManagerForm& form : kForms) {
    if (form.scheme == scheme) return &form;
  }
  return nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass, left to right: "%3D" becomes "=", which base64 padding needs, and "%253D" becomes
// "%3D" and is not decoded again. A "%" without two hex digits after it stays as it is.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsWebScheme(std::string_view address) {
  std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = AsciiLower(address.substr(0, colon));
  if (scheme != "http" && scheme != "https") return false;
  // "//" and a host: "http:x" or "http:///x" is no address of a server.
  const std::string_view rest = address.substr(colon + 1);
  // The size test comes first so that rest[2] exists.
  return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/' && rest[2] != '?' && rest[2] != '#';
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    // Without the cast, bytes of UTF-8 letters are negative where char is signed and would count
    // as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Blanks around the address, which the tools that wrap it sometimes keep, are not part of it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

bool IsDownloadManagerScheme(std::string_view scheme) { return FormOf(scheme) != nullptr; }

// When this returns false, `bytes` may hold what was decoded before the bad character, so use it
// only on true.
bool DecodeBase64(std::string_view text, std::string& bytes) {
  bytes.clear();
  std::size_t padding = 0;
  // At most two "=" are padding; a third stays in the text and fails in Base64Value.
  while (!text.empty() && text.back() == '=' && padding < 2) {
    text.remove_suffix(1);
    ++padding;
  }
  // Without its padding, text of 4n+1 characters is no encoder's output; with it, the whole must
  // have come in fours.
  if (text.size() % 4 == 1 || (padding > 0 && (text.size() + padding) % 4 != 0)) return false;
  unsigned buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const int value = Base64Value(c);
    if (value < 0) return false;
    // Each character adds 6 bits and a byte leaves once 8 are there. For "TW", 19 * 64 + 22 = 1238
    // with 12 bits; shifted right by 4 it gives 77, "M", and 4 bits wait. Older bits run off the
    // top of the unsigned buffer harmlessly.
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((buffer >> bits) & 0xff);
    }
  }
  return true;
}

WrappedLink UnwrapDownloadLink(std::string_view link) {
  const std::size_t colon = link.find(':');
  if (colon == std::string_view::npos) return {};
  const ManagerForm* form = FormOf(AsciiLower(link.substr(0, colon)));
  if (!form) return {};
  std::string_view rest = link.substr(colon + 1);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  // What follows the code is not part of it: a flashget link's "&" and tag, a "/" that the engine or
  // the site put at the end.
  const std::string code = PercentDecoded(rest);
  std::string_view coded = code;
  if (const std::size_t amp = coded.find('&'); amp != std::string_view::npos) coded = coded.substr(0, amp);
  while (!coded.empty() && coded.back() == '/') coded.remove_suffix(1);
  std::string bytes;
  if (coded.empty() || !DecodeBase64(coded, bytes)) return {WrappedLink::Result::kNotBase64, {}};
  std::string_view inner = bytes;
  // The size is tested because the marks could overlap: a lone "[FLASHGET]" both starts and ends
  // with its mark, and the length below, 10 - 20, would wrap round.
  if (inner.size() < form->before.size() + form->after.size() || !inner.starts_with(form->before) ||
      !inner.ends_with(form->after)) {
    return {WrappedLink::Result::kNotItsForm, {}};
  }
  inner = inner.substr(form->before.size(), inner.size() - form->before.size() - form->after.size());
  std::string address(Trimmed(inner));
  // Bytes that are not valid UTF-8 are taken as GBK, so the checks below and the caller get
  // converted text.
  if (!IsValidUtf8(address)) address = GbkToUtf8(address);
  // Marks with only blanks between them end here.
  if (address.empty()) return {WrappedLink::Result::kNotItsForm, {}};
  if (HasControlCharacter(address) || !IsWebScheme(address))
    return {WrappedLink::Result::kNotWebAddress, address};
  return {WrappedLink::Result::kWebAddress, address};
}

}  // namespace quorvel
