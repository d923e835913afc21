#include "core/refresh/head_line_reader.h"

#include <algorithm>

namespace quorvel {

std::size_t HeadLineReader::Feed(std::string_view input) {
  if (state_ != State::kNeedMore) return 0;
  const std::size_t lf = input.find('\n');
  const std::size_t taken = lf == std::string_view::npos ? input.size() : lf + 1;
  // One byte more than the limit may be held: it may be the CR that belongs to the line's end.
  const std::size_t room = kMaxHeadLineBytes + 1 - line_.size();
  const std::size_t content = lf == std::string_view::npos ? input.size() : lf;
  line_.append(input.substr(0, std::min(content, room)));
  if (content > room) {
    state_ = State::kTooLong;
    return room + 1;  // up to the byte that made the line too long
  }
  if (lf == std::string_view::npos) return taken;
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  state_ = line_.size() > kMaxHeadLineBytes ? State::kTooLong : State::kComplete;
  return taken;
}

void HeadLineReader::Reset() {
  line_.clear();
  state_ = State::kNeedMore;
}

}  // namespace quorvel
