// The entries' picture as drawn on a desktop of the scale this run is given (GDK_SCALE; ctest runs 1
// and 2): drawn from its SVG at the screen's own pixels, not a smaller drawing blown up. The SVG is
// drawn for comparison by another renderer than the program's (librsvg, through GdkPixbuf's loader).
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/toplevel.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>

#include "app/UMain.h"
#include "tests/gui/gui_test_support.h"

namespace quorvel::test {
namespace {

constexpr int kPictureSize = 24;  // at 96 dots per inch

struct Rgb {
  double red, green, blue;
};

// An RGB image of the screen's own pixels.
struct Pixels {
  int width = 0, height = 0;
  std::vector<Rgb> rgb;
  const Rgb& at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

// The screen's pixels under a window's logical rectangle: the root window hands them over at the
// desktop's scale.
Pixels ScreenPixels(const wxRect& logical) {
  Pixels pixels;
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), logical.x, logical.y,
                                                 logical.width, logical.height);
  if (pixbuf == nullptr) return pixels;
  pixels.width = gdk_pixbuf_get_width(pixbuf);
  pixels.height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* data = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const guchar* p = data + y * stride + x * channels;
      pixels.rgb.push_back({double(p[0]), double(p[1]), double(p[2])});
    }
  }
  g_object_unref(pixbuf);
  return pixels;
}

// The picture's SVG file drawn by librsvg at `size` pixels square; empty when it cannot be.
GdkPixbuf* RenderedSvg(int size) {
  GError* error = nullptr;
  GdkPixbuf* picture = gdk_pixbuf_new_from_file_at_size(QUORVEL_LIST_PICTURE_SVG, size, size, &error);
  if (picture == nullptr) {
    ADD_FAILURE() << "cannot draw " << QUORVEL_LIST_PICTURE_SVG << ": " << error->message;
    g_error_free(error);
  }
  return picture;
}

// A picture laid over the background colour, as the list draws it; the picture is released.
Pixels OverBackground(GdkPixbuf* picture, const Rgb& background) {
  Pixels pixels;
  if (picture == nullptr) return pixels;
  pixels.width = gdk_pixbuf_get_width(picture);
  pixels.height = gdk_pixbuf_get_height(picture);
  const int channels = gdk_pixbuf_get_n_channels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  const bool has_alpha = gdk_pixbuf_get_has_alpha(picture);
  const guchar* data = gdk_pixbuf_get_pixels(picture);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      const guchar* p = data + y * stride + x * channels;
      const double alpha = has_alpha ? p[3] / 255.0 : 1.0;
      pixels.rgb.push_back({p[0] * alpha + background.red * (1 - alpha),
                            p[1] * alpha + background.green * (1 - alpha),
                            p[2] * alpha + background.blue * (1 - alpha)});
    }
  }
  g_object_unref(picture);
  return pixels;
}

// The mean difference per channel between `reference` and the screen at the offset where they agree
// best (the toolkit may centre the picture in its cell by a pixel or two).
double BestDifference(const Pixels& screen, const Pixels& reference) {
  double best = std::numeric_limits<double>::max();
  for (int dy = 0; dy + reference.height <= screen.height; ++dy) {
    for (int dx = 0; dx + reference.width <= screen.width; ++dx) {
      double sum = 0;
      for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
          const Rgb& a = screen.at(dx + x, dy + y);
          const Rgb& b = reference.at(x, y);
          sum += std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
        }
      }
      best = std::min(best, sum / (3.0 * reference.width * reference.height));
    }
  }
  return best;
}

class ScaledPictures : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove_all(ListFileBesideProgram()); }
  void TearDown() override { std::filesystem::remove_all(ListFileBesideProgram()); }
};

TEST_F(ScaledPictures, TheListPictureIsDrawnAtTheScreensOwnPixels) {
  auto* window = new TFrmSearchMain();
  // Wholly on the screen, which a scaled desktop makes smaller in logical pixels.
  window->SetSize(0, 0, 760, 460);
  window->Show();
  wxListCtrl* list = window->FirstList();
  ASSERT_GT(list->GetItemCount(), 0);
  const int scale = gdk_window_get_scale_factor(gdk_get_default_root_window());
  std::cout << "desktop scale " << scale << '\n';

  // The first entry's picture, with a margin round it, once the list has drawn it.
  wxRect icon;
  ASSERT_TRUE(list->GetItemRect(0, icon, wxLIST_RECT_ICON));
  icon.Inflate(4);
  const wxRect on_screen(list->ClientToScreen(icon.GetPosition()), icon.GetSize());
  const int size = kPictureSize * scale;
  const Rgb background = ScreenPixels(on_screen).at(0, 0);  // the margin is the list's background
  const Pixels sharp = OverBackground(RenderedSvg(size), background);
  ASSERT_EQ(sharp.width, size);
  GdkPixbuf* small = RenderedSvg(kPictureSize);
  ASSERT_NE(small, nullptr);
  const Pixels blown_up =
      OverBackground(gdk_pixbuf_scale_simple(small, size, size, GDK_INTERP_BILINEAR), background);
  g_object_unref(small);
  // Drawn once the screen holds something close to the picture; a list still empty of pictures, or
  // one drawn elsewhere, is far from it. The two renderers smooth the shapes' edges each its own way,
  // which comes to about 5 per channel over the whole picture.
  Pixels screen;
  double to_sharp = 0;
  ASSERT_TRUE(WaitUntil([&] {
    screen = ScreenPixels(on_screen);
    if (screen.width < size || screen.height < size) return false;
    to_sharp = BestDifference(screen, sharp);
    return to_sharp < 12;
  })) << "the picture drawn differs from its SVG drawn at "
      << size << " pixels by " << to_sharp << " per channel (the screen gave " << screen.width << " x "
      << screen.height << ")";
  const double to_blown_up = BestDifference(screen, blown_up);
  std::cout << "mean difference per channel to the SVG drawn at " << size << " pixels " << to_sharp
            << ", to it drawn at " << kPictureSize << " and blown up " << to_blown_up << '\n';
  if (scale > 1) {
    EXPECT_LT(to_sharp * 2, to_blown_up) << "the picture looks blown up from " << kPictureSize << " pixels";
  }
  EXPECT_TRUE(CloseAndWaitUntilGone(window));
}

}  // namespace
}  // namespace quorvel::test
