// The lists' background: the theme's window colour when the list's text colour is legible on it
// (WCAG contrast of at least 4.5:1), white otherwise.
#include "app/list_background.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

constexpr RgbColour kBlack{0, 0, 0};
constexpr RgbColour kTeal{0, 128, 128};

// Ratios as WCAG's own examples and the usual contrast checkers give them.
TEST(ContrastRatio, MatchesTheKnownRatios) {
  const struct {
    RgbColour first, second;
    double ratio;
  } cases[] = {
      {kBlack, kWhite, 21.0},
      {kWhite, kBlack, 21.0},
      {kTeal, kTeal, 1.0},
      {kTeal, kWhite, 4.77},
      {kBlack, {0x2d, 0x2d, 0x2d}, 1.52},
      {kTeal, {0x2d, 0x2d, 0x2d}, 2.89},
      {{0x77, 0x77, 0x77}, kWhite, 4.48},
      {{0x76, 0x76, 0x76}, kWhite, 4.54},
  };
  for (const auto& c : cases) EXPECT_NEAR(ContrastRatio(c.first, c.second), c.ratio, 0.005);
}

TEST(ListBackground, KeepsTheWindowColourOnlyWhereTheTextIsLegible) {
  const struct {
    const char* theme;
    RgbColour window, text, background;
  } cases[] = {
      {"light, black text", kWhite, kBlack, kWhite},
      {"light, teal text", kWhite, kTeal, kWhite},
      {"pale yellow window, teal text (4.69:1)", {0xff, 0xff, 0xe1}, kTeal, {0xff, 0xff, 0xe1}},
      {"light grey window, black text", {0xf6, 0xf5, 0xf4}, kBlack, {0xf6, 0xf5, 0xf4}},
      {"light grey window, teal text (4.38:1)", {0xf6, 0xf5, 0xf4}, kTeal, kWhite},
      {"dark window, black text", {0x2d, 0x2d, 0x2d}, kBlack, kWhite},
      {"dark window, teal text", {0x2d, 0x2d, 0x2d}, kTeal, kWhite},
      {"black window, teal text (4.40:1)", kBlack, kTeal, kWhite},
      {"a grey at 4.54:1 with white text", {0x76, 0x76, 0x76}, kWhite, {0x76, 0x76, 0x76}},
      {"a grey at 4.48:1 with white text", {0x77, 0x77, 0x77}, kWhite, kWhite},
  };
  for (const auto& c : cases) {
    const RgbColour got = ListBackground(c.window, c.text);
    EXPECT_EQ(got, c.background) << c.theme << ": got " << int(got.red) << "," << int(got.green) << ","
                                 << int(got.blue);
  }
}

}  // namespace
}  // namespace quorvel
