/*
 * Boxes are fitted to a work area one axis at a time, the size before the start, because the start
 * is clamped using the size already fitted.
 */
#include "browser/windows/window_placement.h"

#include <algorithm>

namespace quorvel {
namespace {

// The engine lets no page make a window smaller than this.
constexpr int kSmallestSide = 100;
constexpr int kCascadeStep = 30;

int FitSide(int asked, int available) {
  // The floor is itself capped by the area: asked 40 gives 100 in an area of 1000, but 80 in one
  // of 80.
  return std::max(std::min(asked, available), std::min(kSmallestSide, available));
}

int FitStart(int asked, int size, int area_start, int area_size) {
  // Asked 900 with size 300 in an area from 0 to 1000 gives 700.
  return std::max(area_start, std::min(asked, area_start + area_size - size));
}

}  // namespace

WindowBox DefaultNewWindowBox(const WindowBox& opener, const WindowBox& work_area) {
  return FitOnWorkArea({opener.x + kCascadeStep, opener.y + kCascadeStep, opener.width, opener.height},
                       work_area);
}

WindowBox FitOnWorkArea(const WindowBox& asked, const WindowBox& work_area) {
  WindowBox box;
  box.width = FitSide(asked.width, work_area.width);
  box.height = FitSide(asked.height, work_area.height);
  box.x = FitStart(asked.x, box.width, work_area.x, work_area.width);
  box.y = FitStart(asked.y, box.height, work_area.y, work_area.height);
  return box;
}

}  // namespace quorvel
