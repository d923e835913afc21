#pragma once

class wxInfoBar;
class wxWindow;

namespace quorvel {

// A bar right above `host`, the window that shows a view's page, in the sizer that lays the page out,
// as browsers tell of what they did or held back without interrupting the page. Hidden until it shows
// a message; null when `host` is laid out by no sizer.
wxInfoBar* AddBarAbovePage(wxWindow& host);

}  // namespace quorvel
