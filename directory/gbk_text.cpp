#include "directory/gbk_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace quorvel {
namespace {

// One conversion descriptor per call: iconv state is not shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert to " + std::string(to));
  }
  ~Converter() { ::iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts the input; an invalid or incomplete sequence skips `skip` bytes and emits `replacement`.
  std::string Run(std::string_view input, std::string_view replacement, std::size_t skip) {
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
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
      ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return output;
  }

 private:
  iconv_t cd_;
};

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  // Every list caption passes here: keep one descriptor per thread rather than opening one per call.
  thread_local Converter converter("UTF-8", "CP936");
  // A lead byte whose pair is invalid is replaced alone: its trail byte may start the next character.
  return converter.Run(gbk, "\xEF\xBF\xBD", 1);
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
