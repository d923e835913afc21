#pragma once

#include <string_view>

namespace quorvel {

// Where the body of an accepted answer goes, as it arrives.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // Stores all of `bytes` after those stored before. Returns 0 or the errno value of a failed write.
  virtual int Write(std::string_view bytes) = 0;
};

}  // namespace quorvel
