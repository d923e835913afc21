#include "browser/windows/window_placement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace quorvel {

void PrintTo(const WindowBox& box, std::ostream* out) {
  *out << box.width << "x" << box.height << "+" << box.x << "+" << box.y;
}

namespace {

const WindowBox kScreen{0, 0, 1600, 1000};
// A work area that does not start at the origin: a panel on the left and one at the top.
const WindowBox kPanelled{64, 32, 1536, 968};
// The work area of a second monitor, right of a first one 1920 pixels wide.
const WindowBox kSecondMonitor{1920, 0, 1920, 1080};

TEST(FitOnWorkArea, KeepsWhatThePageAskedWithinTheWorkArea) {
  struct Case {
    const char* what;
    WindowBox asked;
    WindowBox work_area;
    WindowBox placed;
  };
  const std::vector<Case> cases = {
      {"fits as asked", {100, 200, 400, 300}, kScreen, {100, 200, 400, 300}},
      {"wider than the screen", {100, 200, 3000, 300}, kScreen, {0, 200, 1600, 300}},
      {"taller than the screen", {100, 200, 400, 5000}, kScreen, {100, 0, 400, 1000}},
      {"past the right and bottom edges", {1500, 900, 400, 300}, kScreen, {1200, 700, 400, 300}},
      {"left of and above the screen", {-500, -20, 400, 300}, kScreen, {0, 0, 400, 300}},
      {"smaller than a page may ask", {10, 10, 20, 0}, kScreen, {10, 10, 100, 100}},
      {"inside a work area with panels", {0, 0, 400, 300}, kPanelled, {64, 32, 400, 300}},
      {"as large as a work area with panels", {0, 0, 1600, 1000}, kPanelled, {64, 32, 1536, 968}},
      {"inside a second monitor", {2000, 100, 400, 300}, kSecondMonitor, {2000, 100, 400, 300}},
      {"past a second monitor's right edge", {3800, 900, 400, 300}, kSecondMonitor, {3440, 780, 400, 300}},
      {"left of a second monitor", {100, 100, 400, 300}, kSecondMonitor, {1920, 100, 400, 300}},
      {"wider than a second monitor", {2500, 0, 3000, 300}, kSecondMonitor, {1920, 0, 1920, 300}},
      {"a work area smaller than the smallest window", {0, 0, 50, 50}, {0, 0, 80, 60}, {0, 0, 80, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitOnWorkArea(c.asked, c.work_area), c.placed);
  }
}

TEST(DefaultNewWindowBox, TheOpenersSizeAStepFurtherOnTheWorkArea) {
  EXPECT_EQ(DefaultNewWindowBox({100, 100, 800, 600}, kScreen), (WindowBox{130, 130, 800, 600}));
  // A maximised opener: as large as the work area, so it cannot move.
  EXPECT_EQ(DefaultNewWindowBox({64, 32, 1536, 968}, kPanelled), (WindowBox{64, 32, 1536, 968}));
  // An opener on a second monitor: the new window opens beside it there.
  EXPECT_EQ(DefaultNewWindowBox({2100, 100, 800, 600}, kSecondMonitor), (WindowBox{2130, 130, 800, 600}));
  // An opener at the bottom right corner: the new window stays on the screen.
  EXPECT_EQ(DefaultNewWindowBox({1000, 500, 600, 500}, kScreen), (WindowBox{1000, 500, 600, 500}));
}

}  // namespace
}  // namespace quorvel
