#pragma once

namespace quorvel {

// A window's place on the screen, in pixels.
struct WindowBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const WindowBox&, const WindowBox&) = default;
};

// Where a new browser window starts, before its page says anything: the size of the window that
// opened it, a step down and to the right of it so that both stay in sight, on the screen's work area.
WindowBox DefaultNewWindowBox(const WindowBox& opener, const WindowBox& work_area);

// The place a page asked for (window.open's left, top, width and height, or the default box where it
// named none), kept on the work area: no larger than it, moved inside it, and no smaller than a
// window a page may ask for.
WindowBox FitOnWorkArea(const WindowBox& asked, const WindowBox& work_area);

}  // namespace quorvel
