#include "browser/downloads/download_progress.h"

#include <cstdio>

#include "browser/common/ascii_text.h"
#include "browser/common/translation.h"

namespace quorvel {

std::string ByteCountText(std::uint64_t bytes) {
  if (bytes < 1024) return FillIn(TranslatePlural("%s byte", "%s bytes", bytes), {std::to_string(bytes)});
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit >= 2 && value < 10 ? "%.2f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string ProgressText(std::uint64_t received, std::optional<std::uint64_t> total,
                         std::optional<double> bytes_per_second) {
  // The byte count's digits are the same in every language; the words around them are not.
  std::string text = total ? FillIn(Translate("%s of %s"), {ByteCountText(received), ByteCountText(*total)})
                           : FillIn(Translate("%s of unknown size"), {ByteCountText(received)});
  if (!bytes_per_second) return text;
  // TRANSLATORS: the progress ("1.5 MB of 3.0 MB"), then the bytes received each second ("1.2 MB").
  return FillIn(Translate("%s, %s/s"), {text, ByteCountText(static_cast<std::uint64_t>(*bytes_per_second))});
}

void TransferRate::Add(double seconds, std::uint64_t received) {
  samples_.emplace_back(seconds, received);
  // Keep one sample older than the window, so the rate always spans the whole window.
  while (samples_.size() > 2 && samples_[1].first <= seconds - window_) samples_.pop_front();
}

std::optional<double> TransferRate::BytesPerSecond() const {
  if (samples_.size() < 2) return std::nullopt;
  const auto& [first_time, first_bytes] = samples_.front();
  const auto& [last_time, last_bytes] = samples_.back();
  if (last_time - first_time < 0.5) return std::nullopt;
  return static_cast<double>(last_bytes - first_bytes) / (last_time - first_time);
}

bool ArrivedWhole(std::optional<std::uint64_t> declared_length, std::string_view content_encoding,
                  std::uint64_t file_size) {
  // Codings are named without regard to case, as every token of the header is.
  const bool coded = !content_encoding.empty() && AsciiLower(content_encoding) != "identity";
  return !declared_length || coded || *declared_length == file_size;
}

}  // namespace quorvel
