#pragma once

#include <bit>
#include <cstddef>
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

#if defined(__SSE2__)
// The first byte in [at, end) that `flags` flags, sixteen bytes at a time; `flags` gives a chunk's
// wanted bytes as a bit mask, bit i for byte i. The 16 bytes before `end` must be readable: the
// bytes left at the end are read as the last 16 of them, so that a short field at the end of a line
// costs one step rather than a walk byte by byte.
template <typename Flags>
[[gnu::always_inline]] inline const char* FindInChunks(const char* at, const char* end, Flags flags) {
  const auto load = [](const char* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
  for (; end - at >= 16; at += 16) {
    if (const unsigned found = flags(load(at)); found != 0) return at + std::countr_zero(found);
  }
  if (at == end) return end;
  const unsigned found = flags(load(end - 16)) >> (16 - (end - at));
  return found != 0 ? at + std::countr_zero(found) : end;
}

// The bytes of `chunk` up to `limit` as unsigned numbers: those the unsigned minimum leaves alone.
inline __m128i ChunkBytesUpTo(__m128i chunk, char limit) {
  return _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(limit)), chunk);
}

inline __m128i ChunkBytesEqual(__m128i chunk, char value) {
  return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(value));
}

inline unsigned ChunkMask(__m128i flags) { return static_cast<unsigned>(_mm_movemask_epi8(flags)); }
#endif

// The first byte in [at, end) that can end an unquoted field: a blank (0x01 to 0x20), "=", or a NUL.
// `text` is where the text begins, at or before `at`.
inline const char* FindFieldStop(const char* text, const char* at, const char* end) {
#if defined(__SSE2__)
  if (end - text >= 16) {
    return FindInChunks(at, end, [](__m128i chunk) {
      return ChunkMask(_mm_or_si128(ChunkBytesUpTo(chunk, 0x20), ChunkBytesEqual(chunk, '=')));
    });
  }
#else
  (void)text;
#endif
  return FindFirst(
      at, end, [](uint64_t word) { return FirstBytesBelow(word, 0x21) | BytesEqual(word, '='); },
      [](unsigned char byte) { return byte <= 0x20 || byte == '='; });
}

// The first "=" in [at, end); `text` as for FindFieldStop.
inline const char* FindEquals(const char* text, const char* at, const char* end) {
#if defined(__SSE2__)
  if (end - text >= 16) {
    return FindInChunks(at, end, [](__m128i chunk) { return ChunkMask(ChunkBytesEqual(chunk, '=')); });
  }
#else
  (void)text;
#endif
  return FindFirst(
      at, end, [](uint64_t word) { return BytesEqual(word, '='); },
      [](unsigned char byte) { return byte == '='; });
}

// Whether [text, end) holds a byte up to 0x20 (a blank or a NUL) or a double quote: a line without
// them splits at its "=" alone.
inline bool HasBlankOrQuote(const char* text, const char* end) {
#if defined(__SSE2__)
  if (end - text >= 16) {
    return FindInChunks(text, end, [](__m128i chunk) {
             return ChunkMask(_mm_or_si128(ChunkBytesUpTo(chunk, 0x20), ChunkBytesEqual(chunk, '"')));
           }) != end;
  }
#endif
  return FindFirst(
             text, end, [](uint64_t word) { return FirstBytesBelow(word, 0x21) | BytesEqual(word, '"'); },
             [](unsigned char byte) { return byte <= 0x20 || byte == '"'; }) != end;
}

// What a line of at most 64 bytes holds, from one pass over it: where its "=" are, and whether it has
// any byte up to 0x20 (a blank or a NUL) or a double quote.
inline constexpr std::size_t kShortLine = 64;
struct ShortLineMarks {
  uint64_t equals = 0;  // bit i set when byte i is "="
  bool blank_or_quote = false;
};

inline ShortLineMarks MarkShortLine(const char* text, std::size_t size) {
  ShortLineMarks marks;
#if defined(__SSE2__)
  if (size >= 16) {
    unsigned special = 0;
    const auto mark = [&](std::size_t offset) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + offset));
      marks.equals |= uint64_t{ChunkMask(ChunkBytesEqual(chunk, '='))} << offset;
      special |= ChunkMask(_mm_or_si128(ChunkBytesUpTo(chunk, 0x20), ChunkBytesEqual(chunk, '"')));
    };
    std::size_t offset = 0;
    for (; offset + 16 <= size; offset += 16) mark(offset);
    // The last bytes as the last 16 of the line: bytes marked twice are marked the same.
    if (offset < size) mark(size - 16);
    marks.blank_or_quote = special != 0;
    return marks;
  }
#endif
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '=') marks.equals |= uint64_t{1} << i;
    if (byte <= 0x20 || byte == '"') marks.blank_or_quote = true;
  }
  return marks;
}

}  // namespace quorvel::byte_scan
