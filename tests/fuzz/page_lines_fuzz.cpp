// The built-in page's line normalisation, on any bytes.
//
// Holds: the result has CR LF as its only line end and ends with one unless it is empty; it holds no
// zero byte; it keeps every other byte before the input's first zero byte, in order; it has one line
// for each line end of that text (CR LF counting once) plus one for an unended last line; and
// normalising it again changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "core/builtin/builtin_content.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string WithoutLineBreakBytes(std::string_view text) {
  std::string kept;
  std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
               [](char c) { return c != '\r' && c != '\n'; });
  return kept;
}

std::size_t LinesOf(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
  }
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') ++lines;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view text = bytes.substr(0, bytes.find('\0'));
  const std::string page = quorvel::NormalizePageLines(bytes);

  FUZZ_CHECK(page.find('\0') == std::string::npos);
  FUZZ_CHECK(page.empty() == text.empty());
  FUZZ_CHECK(page.empty() || page.ends_with("\r\n"));
  std::size_t line_ends = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page[i] == '\r') FUZZ_CHECK(i + 1 < page.size() && page[i + 1] == '\n');
    if (page[i] == '\n') {
      FUZZ_CHECK(i > 0 && page[i - 1] == '\r');
      ++line_ends;
    }
  }
  FUZZ_CHECK(line_ends == LinesOf(text));
  FUZZ_CHECK(WithoutLineBreakBytes(page) == WithoutLineBreakBytes(text));
  FUZZ_CHECK(quorvel::NormalizePageLines(page) == page);
  return 0;
}
