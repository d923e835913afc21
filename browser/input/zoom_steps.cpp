#include "browser/input/zoom_steps.h"

#include <array>

namespace quorvel {
namespace {

constexpr std::array kLevels = {0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels closer than this are the same level: the engine hands back what it was given, but a level
// set elsewhere may differ in its last digits.
constexpr double kSameLevel = 0.001;

}  // namespace

double NextZoomLevel(double current, PageCommand command) {
  switch (command) {
    case PageCommand::ZoomReset:
      return 1.0;
    case PageCommand::ZoomIn:
      for (const double level : kLevels) {
        if (level > current + kSameLevel) return level;
      }
      return current;
    case PageCommand::ZoomOut:
      for (auto level = kLevels.rbegin(); level != kLevels.rend(); ++level) {
        if (*level < current - kSameLevel) return *level;
      }
      return current;
    default:
      return current;
  }
}

PageCommand WheelZoom::Scroll(double delta_y) {
  // A turn back the other way starts a new sum.
  if ((delta_y < 0 && pending_ > 0) || (delta_y > 0 && pending_ < 0)) pending_ = 0;
  pending_ += delta_y;
  if (pending_ <= -1) {
    pending_ += 1;
    return PageCommand::ZoomIn;
  }
  if (pending_ >= 1) {
    pending_ -= 1;
    return PageCommand::ZoomOut;
  }
  return PageCommand::None;
}

}  // namespace quorvel
