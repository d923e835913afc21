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
#include "app/list_background.h"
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

class ListTheme : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove_all(ListFileBesideProgram()); }
  void TearDown() override { std::filesystem::remove_all(ListFileBesideProgram()); }
};

TEST_F(ListTheme, BothListsKeepTheirTextOnALegibleBackground) {
  const RgbColour window_colour = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  const std::string theme = std::getenv("GTK_THEME") != nullptr ? std::getenv("GTK_THEME") : "";
  if (theme.ends_with(":dark")) {
    ASSERT_LT(RelativeLuminance(window_colour), 0.2)
        << "the dark theme is not in use: " << Text(window_colour);
  }
  std::cout << "theme " << (theme.empty() ? "(default)" : theme) << ", window colour " << Text(window_colour)
            << '\n';

  auto* window = new TFrmSearchMain();
  window->Show();
  const struct {
    int page;
    wxListCtrl* list;
    RgbColour text;
  } lists[] = {{0, window->FirstList(), {0, 0, 0}}, {1, window->SecondList(), {0, 128, 128}}};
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
    const RgbColour expected = ListBackground(window_colour, l.text);
    EXPECT_EQ(Text(FromKey(background)), Text(expected)) << "page " << l.page;
    EXPECT_GE(ContrastRatio(FromKey(background), l.text), kLegibleContrast) << "page " << l.page;
    std::cout << "page " << l.page << ": text " << Text(l.text) << " on " << Text(FromKey(background)) << " ("
              << ContrastRatio(FromKey(background), l.text) << ":1)\n";
  }
  EXPECT_TRUE(CloseAndWaitUntilGone(window));
}

}  // namespace
}  // namespace quorvel::test
