#include "browser/common/host_display.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "browser/common/ascii_text.h"

namespace quorvel {
namespace {

using GText = std::unique_ptr<char, decltype(&g_free)>;

// Characters that stand for a dot, a slash or a colon, or for nothing, in a name that would be read
// as one with them.
bool PassesForPunctuation(gunichar c) {
  switch (c) {
    case 0x2024: case 0x2027: case 0xFE52: case 0x0701: case 0x0702:  // dots
    case 0x2044: case 0x2215: case 0x29F8: case 0x0338: case 0x2571:  // slashes
    case 0x2236: case 0xA789: case 0x02D0: case 0x0589:               // colons
      return true;
    default:
      break;
  }
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_SPACE_SEPARATOR:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return false;
  }
}

// Cyrillic letters that look like Latin ones: a label of them alone reads as a Latin word.
bool LooksLatin(gunichar c) {
  static const std::set<gunichar> kLookalikes = {0x0430, 0x0441, 0x0501, 0x0435, 0x04BB, 0x0456, 0x0458, 0x04CF,
                                                 0x043E, 0x0440, 0x051B, 0x0455, 0x051D, 0x0445, 0x0443, 0x044A,
                                                 0x042C, 0x04BD, 0x043F, 0x0433, 0x0475, 0x0461};
  return kLookalikes.contains(c);
}

// The scripts a label may mix: one alone, or Latin with those of one CJK language.
bool ScriptsMayMix(const std::set<GUnicodeScript>& scripts) {
  if (scripts.size() <= 1) return true;
  const std::vector<std::set<GUnicodeScript>> languages = {
      {G_UNICODE_SCRIPT_LATIN, G_UNICODE_SCRIPT_HAN, G_UNICODE_SCRIPT_BOPOMOFO},
      {G_UNICODE_SCRIPT_LATIN, G_UNICODE_SCRIPT_HAN, G_UNICODE_SCRIPT_HIRAGANA, G_UNICODE_SCRIPT_KATAKANA},
      {G_UNICODE_SCRIPT_LATIN, G_UNICODE_SCRIPT_HAN, G_UNICODE_SCRIPT_HANGUL},
  };
  return std::any_of(languages.begin(), languages.end(), [&](const std::set<GUnicodeScript>& allowed) {
    return std::includes(allowed.begin(), allowed.end(), scripts.begin(), scripts.end());
  });
}

// Top-level domains of countries that write in Cyrillic, under which a Cyrillic name is expected.
bool CyrillicCountry(std::string_view tld) {
  static const std::set<std::string_view> kTlds = {"ru", "su", "ua", "by", "kz", "bg", "mk", "rs", "mn", "kg", "tj"};
  return kTlds.contains(tld);
}

struct LabelText {
  std::string unicode;
  bool shown = true;  // whether the label may be shown in Unicode
};

LabelText ReadLabel(const std::string& label, std::string_view tld) {
  LabelText text{label};
  if (!label.starts_with("xn--")) return text;
  const GText decoded(g_hostname_to_unicode(label.c_str()), g_free);
  if (!decoded || !g_utf8_validate(decoded.get(), -1, nullptr) || std::string_view(decoded.get()).find('.') != std::string_view::npos)
    return {label, false};
  text.unicode = decoded.get();
  std::set<GUnicodeScript> scripts;
  bool all_look_latin = true;
  for (const char* p = decoded.get(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (PassesForPunctuation(c)) return {label, false};
    const GUnicodeScript script = g_unichar_get_script(c);
    if (script == G_UNICODE_SCRIPT_COMMON || script == G_UNICODE_SCRIPT_INHERITED) continue;
    scripts.insert(script);
    if (script != G_UNICODE_SCRIPT_CYRILLIC || !LooksLatin(c)) all_look_latin = false;
  }
  if (!ScriptsMayMix(scripts)) text.shown = false;
  const bool latin_tld = !tld.empty() && std::all_of(tld.begin(), tld.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  if (scripts == std::set<GUnicodeScript>{G_UNICODE_SCRIPT_CYRILLIC} && all_look_latin && latin_tld &&
      !CyrillicCountry(tld))
    text.shown = false;
  return text;
}

// Splits "host:port" into the host and what follows it; an IPv6 literal keeps its brackets.
std::pair<std::string_view, std::string_view> SplitPort(std::string_view host) {
  if (host.starts_with('[')) return {host, {}};
  const auto colon = host.rfind(':');
  if (colon == std::string_view::npos || host.find(':') != colon) return {host, {}};
  return {host.substr(0, colon), host.substr(colon)};
}

// Where the host (with its port) lies in an address: between "//" and the path, after a user; an
// empty span when the address has none.
std::pair<std::size_t, std::size_t> HostSpan(std::string_view address) {
  const auto scheme_end = address.find("//");
  if (scheme_end == std::string_view::npos) return {0, 0};
  const std::size_t authority = scheme_end + 2;
  std::size_t end = address.find_first_of("/?#", authority);
  if (end == std::string_view::npos) end = address.size();
  std::size_t start = authority;
  if (const auto at = address.substr(authority, end - authority).rfind('@'); at != std::string_view::npos)
    start += at + 1;
  return {start, end};
}

}  // namespace

std::string HostForDisplay(std::string_view host_and_port) {
  const auto [host, port] = SplitPort(host_and_port);
  const std::string name = AsciiLower(host);
  if (name.find("xn--") == std::string::npos) return std::string(host_and_port);
  std::vector<std::string> labels;
  for (std::size_t start = 0;;) {
    const auto dot = name.find('.', start);
    labels.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // The top-level domain, ignoring the final dot of a fully qualified name.
  std::string_view tld;
  for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
    if (!label->empty()) {
      tld = *label;
      break;
    }
  }
  std::string shown;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const LabelText label = ReadLabel(labels[i], tld);
    if (!label.shown) return std::string(host_and_port);
    if (i > 0) shown += '.';
    shown += label.unicode;
  }
  return shown.append(port);
}

std::string AddressHost(std::string_view address) {
  const auto [start, end] = HostSpan(address);
  return start == end ? std::string(address) : std::string(address.substr(start, end - start));
}

std::string AddressForDisplay(std::string_view address) {
  const auto [start, end] = HostSpan(address);
  if (start == end) return std::string(address);
  return std::string(address.substr(0, start))
      .append(HostForDisplay(address.substr(start, end - start)))
      .append(address.substr(end));
}

}  // namespace quorvel
