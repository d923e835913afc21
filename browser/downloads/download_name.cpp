#include "browser/downloads/download_name.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "browser/common/ascii_text.h"
#include "browser/downloads/download_disposition.h"
#include "core/common/gbk_text.h"

namespace quorvel {
namespace {

// The UTF-8 sequence starting at `at`: its code point and length, or nothing when it is not valid.
std::optional<std::pair<char32_t, std::size_t>> NextCodePoint(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 1;
  char32_t code = lead;
  if (lead >= 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0x80) {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  return std::make_pair(code, length);
}

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded. Strict: a "%" without two hexadecimal digits makes it fail. Lenient: such
// a "%" stays as it is, as browsers read addresses.
std::optional<std::string> PercentDecoded(std::string_view text, bool strict) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high << 4 | low);
        i += 2;
        continue;
      }
      if (strict) return std::nullopt;
    }
    bytes += text[i];
  }
  return bytes;
}

// Bytes of unknown encoding as servers of these sites send them: UTF-8 when they are valid UTF-8,
// otherwise GBK.
std::string Utf8OrGbk(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : GbkToUtf8(bytes);
}

// The value of a plain `filename`. Sites written for the home platform's browser send a Chinese name
// there percent-escaped, which that browser decoded: the escapes are decoded when the bytes they give
// are valid UTF-8 (else valid GBK), and a name that is neither stays as it was sent.
std::string PlainFileName(std::string_view sent) {
  const std::string decoded = *PercentDecoded(sent, /*strict=*/false);
  if (decoded != sent) {
    if (IsValidUtf8(decoded)) return decoded;
    // A GBK byte pair that is no character reads as U+FFFD, which GBK itself never encodes.
    if (std::string text = GbkToUtf8(decoded); text.find("\xEF\xBF\xBD") == std::string::npos) return text;
  }
  return Utf8OrGbk(sent);
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) AppendUtf8(static_cast<unsigned char>(c), text);
  return text;
}

// The value of `filename*`: charset'language'percent-encoded, as UTF-8; nothing when it cannot be read.
std::optional<std::string> ExtendedValue(std::string_view value) {
  const std::size_t first_quote = value.find('\'');
  if (first_quote == std::string_view::npos) return std::nullopt;
  const std::size_t second_quote = value.find('\'', first_quote + 1);
  if (second_quote == std::string_view::npos) return std::nullopt;
  const std::string charset = AsciiLower(value.substr(0, first_quote));
  const std::optional<std::string> bytes = PercentDecoded(value.substr(second_quote + 1), /*strict=*/true);
  if (!bytes) return std::nullopt;
  if (charset == "utf-8" || charset == "utf8") {
    if (!IsValidUtf8(*bytes)) return std::nullopt;
    return bytes;
  }
  if (charset == "iso-8859-1" || charset == "latin1") return Latin1ToUtf8(*bytes);
  if (charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "cp936")
    return GbkToUtf8(*bytes);
  return std::nullopt;
}

// The last segment of the address's path, before any query or fragment.
std::string_view LastPathSegment(std::string_view url) {
  url = url.substr(0, std::min(url.find_first_of("?#"), url.size()));
  const std::size_t scheme_end = url.find("://");
  if (scheme_end != std::string_view::npos) {
    const std::size_t path_start = url.find('/', scheme_end + 3);
    if (path_start == std::string_view::npos) return {};
    url.remove_prefix(path_start);
  }
  return url.substr(url.rfind('/') + 1);
}

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// What libsoup 3 puts in a header in place of bytes that are not UTF-8 (a name sent in GBK): the
// name's own bytes are gone by the time the engine hands the header over.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Cuts `name` to at most `limit` bytes at a character boundary.
std::string_view CutAtCharacter(std::string_view name, std::size_t limit) {
  if (name.size() <= limit) return name;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace

std::string HeaderBytes(std::string_view engine_text) {
  std::string bytes;
  for (std::size_t at = 0; at < engine_text.size();) {
    const auto next = NextCodePoint(engine_text, at);
    if (!next || next->first > 0xFF) return std::string(engine_text);
    bytes += static_cast<char>(next->first);
    at += next->second;
  }
  return bytes;
}

std::string SafeFileName(std::string_view utf8_name) {
  const std::size_t separator = utf8_name.find_last_of("/\\");
  if (separator != std::string_view::npos) utf8_name.remove_prefix(separator + 1);

  std::string name;
  bool after_replacement = false;
  for (std::size_t at = 0; at < utf8_name.size();) {
    const auto next = NextCodePoint(utf8_name, at);
    if (!next) {  // callers hand over UTF-8; anything else is dropped byte by byte
      ++at;
      continue;
    }
    if (next->first == kReplacementCharacter) {
      // A byte the HTTP library could not read and replaced: one mark for each such run.
      if (!after_replacement) name += '_';
      after_replacement = true;
    } else {
      if (!IsControl(next->first)) name.append(utf8_name.substr(at, next->second));
      after_replacement = false;
    }
    at += next->second;
  }
  const std::size_t start = name.find_first_not_of(". ");
  if (start == std::string::npos) return {};
  name.erase(0, start);
  name.erase(name.find_last_not_of(' ') + 1);

  if (name.size() > kLongestDownloadName) {
    const std::size_t dot = name.rfind('.');
    const std::size_t extension = dot != std::string::npos && name.size() - dot <= 16 ? name.size() - dot : 0;
    const std::string_view stem = CutAtCharacter(name, kLongestDownloadName - extension);
    name = std::string(stem) + name.substr(name.size() - extension);
  }
  return name;
}

std::string SuggestedDownloadName(std::string_view content_disposition, std::string_view url) {
  std::vector<std::string> candidates;
  const Disposition disposition = ParseDisposition(content_disposition);
  if (disposition.extended_name) {
    if (auto value = ExtendedValue(*disposition.extended_name)) candidates.push_back(std::move(*value));
  }
  if (disposition.filename) candidates.push_back(PlainFileName(*disposition.filename));
  candidates.push_back(Utf8OrGbk(*PercentDecoded(LastPathSegment(url), /*strict=*/false)));
  for (const std::string& candidate : candidates) {
    std::string name = SafeFileName(candidate);
    if (!name.empty()) return name;
  }
  return std::string(kDefaultDownloadName);
}

}  // namespace quorvel
