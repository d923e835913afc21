#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Finds the bytes that matter to the list's line and field rules several bytes at a time: reading
// the list is on the start-up path, and most bytes of a line matter to neither rule.
namespace quorvel::byte_scan {

// Eight bytes at a time in a 64-bit word; byte order decides which flag is the first byte's.
inline constexpr bool kWordScan = std::endian::native == std::endian::little;
inline constexpr uint64_t kOnes = 0x0101010101010101;
inline constexpr uint64_t kHighBits = kOnes * 0x80;

inline uint64_t LoadWord(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The high bit of every byte of `word` that is zero.
inline uint64_t ZeroBytes(uint64_t word) {
  constexpr uint64_t kLowBits = ~kHighBits;
  return ~(((word & kLowBits) + kLowBits) | word | kLowBits);
}

inline uint64_t BytesEqual(uint64_t word, uint8_t value) { return ZeroBytes(word ^ (kOnes * value)); }

// The high bit of the first byte of `word` below `limit` (at most 0x80). Later bytes may be flagged
// too, so only the first flag counts.
inline uint64_t FirstBytesBelow(uint64_t word, uint8_t limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}

// The first byte in [at, end) that `is_wanted` accepts, or end. `flags` flags a word's wanted bytes;
// its first flag must be exact.
template <typename Flags, typename IsWanted>
[[gnu::always_inline]] inline const char* FindFirst(const char* at, const char* end, Flags flags,
                                                    IsWanted is_wanted) {
  if constexpr (kWordScan) {
    for (; end - at >= 8; at += 8) {
      if (const uint64_t found = flags(LoadWord(at)); found != 0) return at + std::countr_zero(found) / 8;
    }
  }
  while (at < end && !is_wanted(static_cast<unsigned char>(*at))) ++at;
  return at;
}

// The first LF or CR.
inline const char* FindLineBreak(const char* at, const char* end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; end - at >= 16; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)));
    if (found != 0) return at + std::countr_zero(static_cast<unsigned>(found));
  }
#endif
  return FindFirst(
      at, end, [](uint64_t word) { return BytesEqual(word, '\n') | BytesEqual(word, '\r'); },
      [](unsigned char byte) { return byte == '\n' || byte == '\r'; });
}

// The first byte that can end an unquoted field: a blank (0x01 to 0x20), "=", or the NUL that ends
// the text.
inline const char* FindFieldStop(const char* at, const char* end) {
  return FindFirst(
      at, end, [](uint64_t word) { return FirstBytesBelow(word, 0x21) | BytesEqual(word, '='); },
      [](unsigned char byte) { return byte <= 0x20 || byte == '='; });
}

}  // namespace quorvel::byte_scan
