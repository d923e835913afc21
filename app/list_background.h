#pragma once

// The lists keep their own text colours (black, teal) under every theme. Dark themes give a window
// colour those colours cannot be read on, so the background is chosen by the contrast of the two.
// Plain arithmetic: no toolkit here.
namespace quorvel {

struct RgbColour {
  unsigned char red = 0;
  unsigned char green = 0;
  unsigned char blue = 0;
  friend bool operator==(const RgbColour&, const RgbColour&) = default;
};

inline constexpr RgbColour kWhite{255, 255, 255};

// The contrast text needs to be legible on its background (WCAG 2, normal text).
inline constexpr double kLegibleContrast = 4.5;

// The relative luminance of an sRGB colour (WCAG 2): 0 for black, 1 for white.
double RelativeLuminance(RgbColour colour);

// The contrast ratio of two colours (WCAG 2), from 1:1 (the same) to 21:1 (black on white).
double ContrastRatio(RgbColour first, RgbColour second);

// The background a list with `text` colour is drawn on: the theme's `window` colour when the text is
// legible on it, white otherwise (the background the lists were made for).
RgbColour ListBackground(RgbColour window, RgbColour text);

}  // namespace quorvel
