#include "core/sitelist/line_reader.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/sitelist/byte_scan.h"
#include "core/common/errors.h"

namespace quorvel {
namespace {
constexpr char kCtrlZ = 0x1A;
}

LineReader::LineReader(ByteSource source, std::size_t buffer_size)
    : source_(std::move(source)), buffer_((buffer_size == 0 ? 1 : buffer_size) + kReadAhead) {}

bool LineReader::Fill() {
  for (;;) {
    const ssize_t count = source_(buffer_.data(), buffer_.size() - kReadAhead);
    if (count > 0) {
      next_ = buffer_.data();
      end_ = next_ + count;
      // Only the text before a Ctrl-Z counts, so the buffer simply ends there.
      if (const void* ctrl_z = std::memchr(next_, kCtrlZ, static_cast<std::size_t>(count))) {
        end_ = static_cast<const char*>(ctrl_z);
        ctrl_z_in_buffer_ = true;
      }
      return true;
    }
    if (count == 0) return false;
    if (errno == EINTR) continue;
    throw InOutError(errno != 0 ? errno : EIO);
  }
}

TextLine LineReader::ReadLine() {
  ++line_number_;
  if (exhausted_) return {{}, true};
  // Set once a byte of this line has been consumed; its bytes so far are then in line_.
  bool assembling = false;
  line_.clear();
  for (;;) {
    if (next_ == end_) {
      if (ctrl_z_in_buffer_ || !Fill()) {
        exhausted_ = true;
        if (!assembling) return {{}, true};
        return {line_, false};
      }
      continue;
    }
    const char* start = next_;
    const char* line_break = byte_scan::FindLineBreak(start, end_);
    if (line_break == end_) {
      // The line goes on in the next chunk, which will overwrite this one.
      line_.append(start, end_);
      assembling = true;
      next_ = end_;
      continue;
    }
    const bool cr_lf = *line_break == '\r' && line_break + 1 < end_ && line_break[1] == '\n';
    if (*line_break == '\n' || cr_lf) {
      next_ = line_break + (cr_lf ? 2 : 1);
      // The common case: the whole line lies in the buffer, so it needs no copy.
      if (!assembling) return {{start, static_cast<std::size_t>(line_break - start)}, false};
      line_.append(start, line_break);
      return {line_, false};
    }
    // Any other CR is dropped. One that ends the chunk is dropped too: if an LF follows it in the
    // next chunk, that LF ends the line all the same.
    line_.append(start, line_break);
    assembling = true;
    next_ = line_break + 1;
  }
}

}  // namespace quorvel
