#pragma once

#include "browser/input/page_keys.h"

namespace quorvel {

// The zoom level after a zoom command, stepping through the levels a browser offers (30 % to 300 %).
// A level between two steps goes to the next step in the command's direction; other commands keep it.
double NextZoomLevel(double current, PageCommand command);

// Ctrl and the wheel zoom. A wheel reports whole notches (-1 away from the user, +1 towards) or, for
// smooth scrolling, fractions of one; the fractions are summed so that one notch is one step whatever
// the device reports.
class WheelZoom {
 public:
  // The command for one wheel event's vertical movement: ZoomIn, ZoomOut, or None while the sum
  // is short of a notch.
  PageCommand Scroll(double delta_y);

 private:
  double pending_ = 0;
};

}  // namespace quorvel
