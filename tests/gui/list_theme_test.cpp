// The lists as drawn under the theme this run is given (GTK_THEME; ctest runs a light and a dark one):
// their own text colours, on a background read back from the screen that keeps them legible.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/UMain.h"
#include "app/list_background.h"  // the contrast arithmetic, for the legibility check alone
#include "tests/gui/gui_test_support.h"

namespace quorvel::test {
namespace {

RgbColour FromWx(const wxColour& colour) { return {colour.Red(), colour.Green(), colour.Blue()}; }

// The colours of a window's client area as the X server holds them, each with its pixel count.
std::map<int, int> DrawnColours(wxWindow* window) {
  const wxSize size = window->GetClientSize();
  const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
  std::map<int, int> counts;
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), origin.x, origin.y, size.x, size.y);
  if (pixbuf == nullptr) return counts;
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) {
      const guchar* pixel = pixels + y * stride + x * channels;
      ++counts[pixel[0] << 16 | pixel[1] << 8 | pixel[2]];
    }
  }
  g_object_unref(pixbuf);
  return counts;
}

// Pixels of the entries' picture, a blue square: there once the list has drawn its entries.
int PicturePixels(const std::map<int, int>& colours) {
  int count = 0;
  for (const auto& [colour, pixels] : colours) {
    if ((colour & 0xff) > 0x90 && (colour >> 16) < 0x60) count += pixels;
  }
  return count;
}

int Key(RgbColour colour) { return colour.red << 16 | colour.green << 8 | colour.blue; }

RgbColour FromKey(int key) {
  return {static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 8),
          static_cast<unsigned char>(key)};
}

std::string Text(RgbColour colour) {
  return std::to_string(colour.red) + "," + std::to_string(colour.green) + "," + std::to_string(colour.blue);
}

constexpr RgbColour kBlack{0, 0, 0};
constexpr RgbColour kTeal{0, 128, 128};

// The background each list must be drawn on, by theme, worked out by hand from the themes' view colour.
// Adwaita's views are white, on which both text colours are legible (black 21:1, teal 4.8:1): the
// theme's own colour, white. Adwaita's dark views are a dark grey (#2d2d2d), on which neither is
// (1.5:1, 2.9:1): white, the background the lists were made for, in place of the theme's.
struct ThemeBackgrounds {
  std::string theme;
  RgbColour view, first_list, second_list;
};
const ThemeBackgrounds kThemes[] = {
    {"Adwaita", kWhite, kWhite, kWhite},
    {"Adwaita:dark", {45, 45, 45}, kWhite, kWhite},
};

class ListTheme : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove_all(ListFileBesideProgram()); }
  void TearDown() override { std::filesystem::remove_all(ListFileBesideProgram()); }
};

TEST_F(ListTheme, BothListsKeepTheirTextOnALegibleBackground) {
  const RgbColour window_colour = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  // Without GTK_THEME the toolkit's own default, Adwaita.
  const std::string theme = std::getenv("GTK_THEME") != nullptr ? std::getenv("GTK_THEME") : "Adwaita";
  std::cout << "theme " << theme << ", window colour " << Text(window_colour) << '\n';
  const ThemeBackgrounds* expected = nullptr;
  for (const auto& t : kThemes) {
    if (t.theme == theme) expected = &t;
  }
  if (expected == nullptr) GTEST_SKIP() << "no backgrounds worked out for the theme " << theme;
  ASSERT_EQ(Text(window_colour), Text(expected->view)) << "the theme in use is not the one worked out";

  auto* window = new TFrmSearchMain();
  window->Show();
  const struct {
    int page;
    wxListCtrl* list;
    RgbColour text, background;
  } lists[] = {{0, window->FirstList(), kBlack, expected->first_list},
               {1, window->SecondList(), kTeal, expected->second_list}};
  for (const auto& l : lists) {
    window->Tabs()->SetSelection(l.page);
    // Drawn once the entries' pictures show and their text in its own colour: the cores of bold
    // strokes are the colour itself.
    std::map<int, int> drawn;
    const bool shown = WaitUntil([&] {
      drawn = DrawnColours(l.list);
      return PicturePixels(drawn) >= 200 && drawn[Key(l.text)] >= 40;
    });
    ASSERT_TRUE(shown) << "page " << l.page << ": no entry with text in " << Text(l.text) << " was drawn";

    int background = drawn.begin()->first;
    for (const auto& [colour, count] : drawn) {
      if (count > drawn[background]) background = colour;
    }
    EXPECT_EQ(Text(FromKey(background)), Text(l.background)) << "page " << l.page;
    EXPECT_GE(ContrastRatio(FromKey(background), l.text), kLegibleContrast) << "page " << l.page;
    std::cout << "page " << l.page << ": text " << Text(l.text) << " on " << Text(FromKey(background)) << " ("
              << ContrastRatio(FromKey(background), l.text) << ":1)\n";
  }
  EXPECT_TRUE(CloseAndWaitUntilGone(window));
}

}  // namespace
}  // namespace quorvel::test
