#include "directory/line_reader.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "directory/errors.h"

namespace quorvel {
namespace {
constexpr char kCtrlZ = 0x1A;
}

LineReader::LineReader(ByteSource source, std::size_t buffer_size)
    : source_(std::move(source)), buffer_(buffer_size == 0 ? 1 : buffer_size) {}

bool LineReader::Fill() {
  for (;;) {
    const ssize_t count = source_(buffer_.data(), buffer_.size());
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

void LineReader::AppendWithoutCr(const char* from, const char* to) {
  while (from < to) {
    const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(to - from));
    const char* stop = cr != nullptr ? static_cast<const char*>(cr) : to;
    line_.append(from, stop);
    from = stop + (cr != nullptr ? 1 : 0);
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
    const auto available = static_cast<std::size_t>(end_ - next_);
    const char* lf = static_cast<const char*>(std::memchr(next_, '\n', available));
    if (lf == nullptr) {
      // The line goes on in the next chunk, which will overwrite this one.
      AppendWithoutCr(next_, end_);
      assembling = true;
      next_ = end_;
      continue;
    }
    const char* start = next_;
    next_ = lf + 1;
    const auto length = static_cast<std::size_t>(lf - start);
    // The common case: the whole line lies in the buffer and holds no CR, so it needs no copy.
    if (!assembling && std::memchr(start, '\r', length) == nullptr) return {{start, length}, false};
    AppendWithoutCr(start, lf);
    return {line_, false};
  }
}

}  // namespace quorvel
