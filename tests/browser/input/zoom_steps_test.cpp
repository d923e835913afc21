/*
 * Checks the two halves of zooming: NextZoomLevel moves a level to the neighbouring step for a
 * command, and WheelZoom turns scroll deltas into such commands. The first depends on its
 * arguments alone, while the second keeps a running sum between events, so its cases are whole
 * sequences.
 */
#include "browser/input/zoom_steps.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

using C = PageCommand;

struct ZoomCase {
  double current;
  PageCommand command;
  double next;
};

TEST(NextZoomLevel, StepsThroughTheBrowserLevelsAndStopsAtTheEnds) {
  const std::vector<ZoomCase> cases = {
      {1.0, C::ZoomIn, 1.1},
      {1.1, C::ZoomIn, 1.25},
      {2.5, C::ZoomIn, 3.0},
      {3.0, C::ZoomIn, 3.0},
      {1.0, C::ZoomOut, 0.9},
      {0.5, C::ZoomOut, 0.3},
      {0.3, C::ZoomOut, 0.3},
      {1.7, C::ZoomReset, 1.0},
      // A level between steps, or one the engine hands back in other last digits.
      {1.2, C::ZoomIn, 1.25},
      {1.2, C::ZoomOut, 1.1},
      {1.0999999, C::ZoomIn, 1.25},
      {1.1000001, C::ZoomOut, 1.0},
      // Beyond the steps (set elsewhere): never the wrong way.
      {4.0, C::ZoomIn, 4.0},
      {4.0, C::ZoomOut, 3.0},
      {0.2, C::ZoomOut, 0.2},
      {0.2, C::ZoomIn, 0.3},
      // Other commands keep the level.
      {1.25, C::Reload, 1.25},
      {1.25, C::None, 1.25},
  };
  for (const ZoomCase& c : cases) {
    EXPECT_DOUBLE_EQ(NextZoomLevel(c.current, c.command), c.next)
        << c.current << " command " << static_cast<int>(c.command);
  }
}

TEST(WheelZoom, OneNotchIsOneStepWhateverTheDeviceReports) {
  struct Case {
    const char* what;
    std::vector<double> deltas;
    std::vector<PageCommand> commands;
  };
  // Negative deltas zoom in. After -0.75, a 0.5 drops the old sum, so the second 0.5 completes a
  // notch; a plain sum would reach only 0.25. After -2.5 gives its one step, part of the rest is
  // kept, since -0.5 alone is short of a notch.
  const std::vector<Case> cases = {
      {"notches away and towards", {-1, -1, 1}, {C::ZoomIn, C::ZoomIn, C::ZoomOut}},
      {"smooth quarters make a notch",
       {-0.25, -0.25, -0.25, -0.25, -0.25},
       {C::None, C::None, C::None, C::ZoomIn, C::None}},
      {"a turn back starts anew", {-0.75, 0.5, 0.5}, {C::None, C::None, C::ZoomOut}},
      {"a turn back the other way starts anew too", {0.75, -0.5, -0.5}, {C::None, C::None, C::ZoomIn}},
      {"a fast flick is one step per event", {-2.5, -0.5}, {C::ZoomIn, C::ZoomIn}},
      {"a fast flick towards", {2.5, 0.5}, {C::ZoomOut, C::ZoomOut}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WheelZoom wheel;
    std::vector<PageCommand> commands;
    for (const double delta : c.deltas) commands.push_back(wheel.Scroll(delta));
    EXPECT_EQ(commands, c.commands);
  }
}

}  // namespace
}  // namespace quorvel
