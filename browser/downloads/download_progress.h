#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

// "512 bytes", "1.5 KB", "12.3 MB", "1.20 GB" (units of 1024).
std::string ByteCountText(std::uint64_t bytes);

// What a running download's row says: "12.3 MB of 200.0 MB, 5.1 MB/s", "12.3 MB of unknown size";
// the rate is left out until there is one.
std::string ProgressText(std::uint64_t received, std::optional<std::uint64_t> total,
                         std::optional<double> bytes_per_second);

// The rate over the last few seconds, from samples of the bytes received so far.
class TransferRate {
 public:
  explicit TransferRate(double window_seconds = 3.0) : window_(window_seconds) {}
  // `seconds` from any fixed start, never decreasing.
  void Add(double seconds, std::uint64_t received);
  // Nothing until the samples span half a second.
  std::optional<double> BytesPerSecond() const;

 private:
  double window_;
  std::deque<std::pair<double, std::uint64_t>> samples_;
};

// Whether a download the engine reports as finished holds the whole answer. The engine also reports
// an answer as finished when the server closed the connection early; where the answer declared its
// length and came without a content coding, the file must have exactly that length.
bool ArrivedWhole(std::optional<std::uint64_t> declared_length, std::string_view content_encoding,
                  std::uint64_t file_size);

}  // namespace quorvel
