#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

// Which of the program's pages a view shows, so that only that page's buttons act. A page handed to
// the engine becomes the page shown when its own document commits, known by its base address (the
// program's scheme with the page's token); any other document that commits ends it. A page whose load
// is cancelled before it commits never shows, and the page on screen keeps working buttons.
template <typename Page>
class ShownPage {
 public:
  void Handed(std::string base, Page page) { handed_.emplace(std::move(base), std::move(page)); }

  void Committed(std::string_view base) {
    if (handed_ && handed_->first == base)
      shown_ = std::move(handed_);
    else
      shown_.reset();
    handed_.reset();
  }

  // A page was handed to the engine and neither it nor another document has committed since.
  bool OnItsWay() const { return handed_.has_value(); }
  const Page* Shown() const { return shown_ ? &shown_->second : nullptr; }
  std::string_view ShownBase() const { return shown_ ? std::string_view(shown_->first) : std::string_view(); }

 private:
  std::optional<std::pair<std::string, Page>> handed_;
  std::optional<std::pair<std::string, Page>> shown_;
};

}  // namespace quorvel
