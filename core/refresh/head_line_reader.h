#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// The longest line the refresh accepts in a response head or a chunked body's framing. A server that
// sends more without ending the line is not one the program can talk to.
inline constexpr std::size_t kMaxHeadLineBytes = 16384;

// Gathers one line from bytes as they arrive. A line ends at LF; a CR just before the LF is not part
// of it. A line longer than kMaxHeadLineBytes is reported as soon as it is known to be too long, so
// that a server never makes the refresh hold more than that.
class HeadLineReader {
 public:
  enum class State { kNeedMore, kComplete, kTooLong };

  // Takes bytes from the front of `input` up to and including the line's LF and returns how many it
  // took. Call Reset() before feeding the next line.
  std::size_t Feed(std::string_view input);

  State state() const { return state_; }
  // The line without its CR LF; valid once state() is kComplete.
  std::string_view line() const { return line_; }

  void Reset();

 private:
  std::string line_;
  State state_ = State::kNeedMore;
};

}  // namespace quorvel
