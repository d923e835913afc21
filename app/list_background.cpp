/*
 * Decides, by contrast arithmetic on linear colour channels, whether a list keeps the theme's
 * window colour or falls back to white.
 */
#include "app/list_background.h"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// An sRGB channel made linear again.
double Linear(unsigned char channel) {
  const double value = channel / 255.0;
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(RgbColour colour) {
  return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) + 0.0722 * Linear(colour.blue);
}

double ContrastRatio(RgbColour first, RgbColour second) {
  const double a = RelativeLuminance(first);
  const double b = RelativeLuminance(second);
  // Taking max and min makes the argument order irrelevant; black and white give 1.05 / 0.05 = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

RgbColour ListBackground(RgbColour window, RgbColour text) {
  return ContrastRatio(window, text) >= kLegibleContrast ? window : kWhite;
}

}  // namespace quorvel
