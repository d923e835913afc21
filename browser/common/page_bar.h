#pragma once

typedef struct _WebKitWebView WebKitWebView;
class wxInfoBar;
class wxString;
class wxWindow;

namespace quorvel {

// A bar right above `host`, the window that shows a view's page, in the sizer that lays the page out,
// as browsers tell of what they did or held back without interrupting the page. Hidden until it shows
// a message; null when `host` is laid out by no sizer.
wxInfoBar* AddBarAbovePage(wxWindow& host);

// The view's one bar for what the program tells of its page (downloads it blocked, a link no
// application takes), above `host`, the window that shows the page; kept in the view's record
// (view_record.h), and made when it first shows a message.
void GiveViewAPageBar(WebKitWebView* view, wxWindow* host);

// Shows `message` in the view's bar, in place of what it said before; it stays until the user closes it.
void ShowPageMessage(WebKitWebView* view, const wxString& message);

// The window the view's page shows in (null once it is going), and the bar once made.
wxWindow* PageHostOf(WebKitWebView* view);
wxInfoBar* PageBarOf(WebKitWebView* view);

}  // namespace quorvel
