#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

  // The number of the line the last ReadLine() gave, counted from 1.
  int LineNumber() const { return line_number_; }

 private:
  // Reads the next chunk into the buffer; false when the source is exhausted.
  bool Fill();

  ByteSource source_;
  std::vector<char> buffer_;
  const char* next_ = nullptr;     // first byte not yet consumed
  const char* end_ = nullptr;      // end of the text in the buffer (before a Ctrl-Z, if one was read)
  bool ctrl_z_in_buffer_ = false;  // end_ stands at a Ctrl-Z: nothing after it counts
  bool exhausted_ = false;
  std::string line_;  // a line that spans chunks or holds CRs is assembled here
  int line_number_ = 0;
};

}  // namespace quorvel
