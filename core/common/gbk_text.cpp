#include "core/common/gbk_text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace quorvel {
namespace {

// One conversion descriptor per call: iconv state is not shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error("iconv cannot convert to " + std::string(to));
  }
  ~Converter() { ::iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts the input; an invalid or incomplete sequence skips `skip` bytes and emits `replacement`.
  std::string Run(std::string_view input, std::string_view replacement, std::size_t skip) {
    Reset();
    std::string output;
    output.reserve(input.size() * 3 / 2 + 4);
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    char buffer[4096];
    while (in_left > 0) {
      char* out = buffer;
      std::size_t out_left = sizeof buffer;
      const std::size_t result = ::iconv(cd_, &in, &in_left, &out, &out_left);
      output.append(buffer, static_cast<std::size_t>(out - buffer));
      if (result != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: replace what cannot be read and go on after it.
      output.append(replacement);
      const std::size_t step = std::min(skip, in_left);
      in += step;
      in_left -= step;
      Reset();
    }
    return output;
  }

  // Converts as much of [*in, *in + *in_left) as reads without error into code points (the
  // descriptor must convert to UTF-32LE), appending them; `*in` and `*in_left` move past what was
  // converted. False when conversion stopped before the end.
  bool RunToCodePoints(const char** in, std::size_t* in_left, std::vector<char32_t>& out) {
    Reset();
    while (*in_left > 0) {
      char buffer[4096];
      char* at = buffer;
      std::size_t out_left = sizeof buffer;
      const std::size_t result = ::iconv(cd_, const_cast<char**>(in), in_left, &at, &out_left);
      for (const char* unit = buffer; unit + 4 <= at; unit += 4) {
        const auto byte = [unit](int i) {
          return static_cast<uint32_t>(static_cast<unsigned char>(unit[i]));
        };
        out.push_back(static_cast<char32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24));
      }
      if (result == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }

 private:
  void Reset() { ::iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  iconv_t cd_;
};

constexpr char32_t kNoCharacter = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;

// GBK as the C library's converter reads it, made a table: every caption of the list is decoded on
// the way to the window, and a lookup per character costs a small part of a call into the
// converter. The table is read from that same converter, once, so both decode every byte alike.
class GbkTable {
 public:
  static const GbkTable& Get() {
    static const GbkTable table;
    return table;
  }

  char32_t Single(unsigned char byte) const { return single_[byte]; }
  char32_t Pair(unsigned char lead, unsigned char trail) const {
    if (lead < kFirstLead || lead > kLastLead) return kNoCharacter;
    return pairs_[(lead - kFirstLead) * 256 + trail];
  }

 private:
  GbkTable() : pairs_((kLastLead - kFirstLead + 1) * 256, kNoCharacter) {
    Converter converter("UTF-32LE", "CP936");
    std::vector<char32_t> decoded;
    for (unsigned byte = 0; byte < 256; ++byte) {
      const char text[1] = {static_cast<char>(byte)};
      const char* in = text;
      std::size_t in_left = 1;
      decoded.clear();
      single_[byte] = converter.RunToCodePoints(&in, &in_left, decoded) && decoded.size() == 1 ? decoded[0]
                                                                                               : kNoCharacter;
    }
    // A lead byte's whole row in one stream of pairs; a pair that is no character stops the
    // converter at its lead byte, and the row goes on after it.
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
      char row[512];
      for (unsigned trail = 0; trail < 256; ++trail) {
        row[2 * trail] = static_cast<char>(lead);
        row[2 * trail + 1] = static_cast<char>(trail);
      }
      char32_t* cells = &pairs_[(lead - kFirstLead) * 256];
      const char* in = row;
      std::size_t in_left = sizeof row;
      while (in_left > 0) {
        const std::size_t first_pair = static_cast<std::size_t>(in - row) / 2;
        decoded.clear();
        const bool whole = converter.RunToCodePoints(&in, &in_left, decoded);
        const std::size_t consumed = static_cast<std::size_t>(in - row) - 2 * first_pair;
        // Each character here is one pair: anything else would make the table unsound.
        if (consumed % 2 != 0 || decoded.size() != consumed / 2)
          throw std::runtime_error("iconv reads GBK pairs unevenly");
        std::copy(decoded.begin(), decoded.end(), cells + first_pair);
        if (whole) break;
        in += 2;  // this pair is no character
        in_left -= 2;
      }
    }
  }

  std::array<char32_t, 256> single_;
  std::vector<char32_t> pairs_;  // lead bytes' rows of 256 trail bytes
};

void AppendUtf8(char32_t code_point, std::string& out) {
  const auto unit = [](uint32_t bits) { return static_cast<char>(bits); };
  const auto c = static_cast<uint32_t>(code_point);
  if (c < 0x80) {
    out += unit(c);
  } else if (c < 0x800) {
    out += unit(0xC0 | c >> 6);
    out += unit(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += unit(0xE0 | c >> 12);
    out += unit(0x80 | (c >> 6 & 0x3F));
    out += unit(0x80 | (c & 0x3F));
  } else {
    out += unit(0xF0 | c >> 18);
    out += unit(0x80 | (c >> 12 & 0x3F));
    out += unit(0x80 | (c >> 6 & 0x3F));
    out += unit(0x80 | (c & 0x3F));
  }
}

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

void AppendGbkCodePoints(std::string_view gbk, std::u32string& out) {
  const GbkTable& table = GbkTable::Get();
  const auto byte = [gbk](std::size_t i) { return static_cast<unsigned char>(gbk[i]); };
  for (std::size_t i = 0; i < gbk.size();) {
    if (const char32_t single = table.Single(byte(i)); single != kNoCharacter) {
      out += single;
      ++i;
    } else if (const char32_t pair = i + 1 < gbk.size() ? table.Pair(byte(i), byte(i + 1)) : kNoCharacter;
               pair != kNoCharacter) {
      out += pair;
      i += 2;
    } else {
      // A lead byte whose pair is invalid is replaced alone: its trail byte may start the next character.
      out += kReplacement;
      ++i;
    }
  }
}

std::string GbkToUtf8(std::string_view gbk) {
  thread_local std::u32string code_points;
  code_points.clear();
  AppendGbkCodePoints(gbk, code_points);
  std::string utf8;
  utf8.reserve(code_points.size() * 3);
  for (const char32_t c : code_points) AppendUtf8(c, utf8);
  return utf8;
}

std::string Utf8ToGbk(std::string_view utf8) {
  std::string output;
  Converter converter("CP936", "UTF-8");
  // Convert character runs so that an unmappable character costs one "?", not the rest of the text.
  std::size_t start = 0;
  while (start < utf8.size()) {
    const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(utf8[start]));
    const std::size_t end = std::min(utf8.size(), start + length);
    output += converter.Run(utf8.substr(start, end - start), "?", end - start);
    start = end;
  }
  return output;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return false;
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace quorvel
