#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sitelist/byte_scan.h"

namespace quorvel {

// Fills `buffer` with up to `size` bytes of the list text. Returns the number of bytes read, 0 when the
// text is exhausted, or -1 with errno set when the read failed. A read interrupted by a signal (EINTR)
// is tried again.
using ByteSource = std::function<ssize_t(char* buffer, std::size_t size)>;

// One line as the list file's line rules read it.
struct TextLine {
  std::string_view text;     // valid until the next ReadLine()
  bool end_of_text = false;  // the text was exhausted before this line had any byte
};

// A line as nearly every list line is: at most 63 bytes, without any byte up to 0x22 (no blank, NUL,
// CR or quote, nor "!"), and lying whole in the reader's buffer, so that at least 64 bytes after its
// end may be read (they belong to the reader).
struct PlainLine {
  std::string_view text;  // valid until the next read
  uint64_t equals = 0;    // its "=", bit i for byte i
};

// Splits the list text into lines, streaming it through a fixed-size buffer (only a line longer than the
// buffer needs memory of its own length):
//  - a line ends at LF; every CR is dropped, so CR LF ends a line like LF, and a CR not followed by LF
//    is removed without ending the line (a file with CR-only line ends is one line);
//  - Ctrl-Z (0x1A) marks the end of the text: the line holding it ends before it, and nothing after it
//    is read, neither the rest of that line nor any later line;
//  - the last line needs no line end; once the text is exhausted every read gives an empty line
//    with end_of_text set;
//  - every other byte, NUL included, belongs to the line, and a line has no length limit.
// Throws InOutError with the source's errno when a read fails.
class LineReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;

  explicit LineReader(ByteSource source, std::size_t buffer_size = kDefaultBufferSize);

  TextLine ReadLine();

  // Reads the next line when it is plain, found by one look at each 16 bytes that marks its line end
  // and its "=" at once, and returns true; returns false, having read nothing, for any other line,
  // which ReadLine() reads. The same lines come either way.
  bool ReadPlainLine(PlainLine& line);

  // The number of the line read last, counted from 1.
  int LineNumber() const { return line_number_; }

 private:
  // Bytes after the buffer's text that a scan may read past a line's end.
  static constexpr std::size_t kReadAhead = 64;

  // Reads the next chunk into the buffer; false when the source is exhausted.
  bool Fill();

  ByteSource source_;
  std::vector<char> buffer_;  // the text read, then kReadAhead bytes that are never text
  const char* next_ = nullptr;     // first byte not yet consumed
  const char* end_ = nullptr;      // end of the text in the buffer (before a Ctrl-Z, if one was read)
  bool ctrl_z_in_buffer_ = false;  // end_ stands at a Ctrl-Z: nothing after it counts
  bool exhausted_ = false;
  std::string line_;  // a line that spans chunks or holds CRs is assembled here
  int line_number_ = 0;
};

// In the header, so that the reader's loop holds the line in registers rather than in memory.
[[gnu::always_inline]] inline bool LineReader::ReadPlainLine(PlainLine& line) {
#if defined(__SSE2__)
  const char* const start = next_;
  const std::ptrdiff_t available = end_ - start;
  if (available <= 0) return false;
  // The bytes from `start` in pieces of 16, text or not (the buffer has 64 to spare): a fixed count
  // of moves costs less than a loop that stops at the line's end. Most list lines end within 48.
  uint64_t low = 0;
  uint64_t equals = 0;
  const auto mark = [&](int offset) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + offset));
    // Every byte up to 0x22 ends the plain scan: LF and CR, which may end the line, and the bytes the
    // field rules treat apart (blanks, NUL, the quote). "!" (0x21) comes along, for one compare less.
    low |= uint64_t{byte_scan::ChunkMask(byte_scan::ChunkBytesUpTo(chunk, 0x22))} << offset;
    equals |= uint64_t{byte_scan::ChunkMask(byte_scan::ChunkBytesEqual(chunk, '='))} << offset;
  };
  mark(0);
  mark(16);
  mark(32);
  if (low == 0) mark(48);
  // A line longer than 63 bytes, one that goes on past the text read so far, or one with a blank, a
  // quote, a NUL or a lone CR is left for ReadLine().
  if (low == 0) return false;
  const std::ptrdiff_t at = std::countr_zero(low);
  if (at >= available) return false;
  std::ptrdiff_t line_end = 0;
  if (start[at] == '\n') {
    line_end = at + 1;
  } else if (start[at] == '\r' && at + 1 < available && start[at + 1] == '\n') {
    line_end = at + 2;
  } else {
    return false;
  }
  next_ = start + line_end;
  ++line_number_;
  line = {{start, static_cast<std::size_t>(at)}, equals & ((uint64_t{1} << at) - 1)};
  return true;
#else
  (void)line;
  return false;
#endif
}

}  // namespace quorvel
