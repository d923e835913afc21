#pragma once

typedef struct _WebKitWebView WebKitWebView;
class wxWindow;

namespace quorvel {

// Gives a browser view the browser's keys, mouse buttons and Ctrl+wheel (the decisions are in
// page_keys.h and zoom_steps.h): back, forward, reload, stop, zoom and find. `host` is the window
// that shows the view; the find dialog opens over it. The handlers live as long as the view, and their
// state as long as its record (view_record.h).
void AttachPageInput(WebKitWebView* view, wxWindow* host);

}  // namespace quorvel
