#pragma once

#include <glib.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <vector>

#include "browser/pages/dialog_rule.h"

typedef struct _WebKitWebView WebKitWebView;

namespace quorvel {

class ScriptDialogWindow;
struct LeaveInquiry;

// What the program keeps about one view's page, from WatchPage until the view's record ends (its
// handlers and timers stop when the view is destroyed). Shared by the watch, the script dialogs and the
// question on closing; only touched on the window thread.
struct PageState {
  PageState() = default;
  PageState(const PageState&) = delete;
  PageState& operator=(const PageState&) = delete;
  // Leaves WatchedPages, should the view's "destroy" not have come first.
  ~PageState();

  WebKitWebView* view = nullptr;
  wxWeakRef<wxWindow> page_host;  // the window the view fills
  wxWeakRef<wxWindow> stop_bar;   // the offer to stop the page, above it

  bool had_page = false;  // a page committed since the view's process last started
  DialogHistory dialogs;
  std::vector<ScriptDialogWindow*> open_dialogs;

  // A load the user asked for, until it commits.
  bool load_pending = false;
  bool load_started = false;
  bool load_held = false;  // waits for the program's page asked for before it to commit first
  gint64 requested_at_us = 0;
  std::function<void()> load_again;  // asks for the load once more, after its process was ended
  bool rescuing = false;             // the process is being ended for the load
  bool load_asked_again = false;     // the load was asked for again after its process ended
  guint rescue_timer = 0;

  bool user_waits = false;  // the user chose to wait for the page while it does not answer
  // The program is ending the page's process for this view's page (Stop page, a rescue, the window
  // closing); the other views that process held lose their pages to it.
  bool ending_process = false;

  LeaveInquiry* inquiry = nullptr;  // while the program's close asks the page
};

// Every watched view's state, in the order the views were watched.
std::vector<PageState*>& WatchedPages();

}  // namespace quorvel
