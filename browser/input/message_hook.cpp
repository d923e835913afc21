#include "browser/input/message_hook.h"

#include <gtk/gtk.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include <memory>
#include <utility>

#include "browser/common/browser_views.h"

namespace quorvel {
namespace {

// The hook in place; shared so that a hook replacing itself while it runs stays alive until it returns.
std::shared_ptr<AppMessageHook>& CurrentHook() {
  static std::shared_ptr<AppMessageHook> hook;
  return hook;
}

// Every event GTK takes from the queue comes here before it is dispatched.
void DispatchThroughHook(GdkEvent* event, gpointer) {
  bool handled = false;
  if (const std::shared_ptr<AppMessageHook> hook = CurrentHook(); hook && *hook) {
    try {
      (*hook)(event, handled);
    } catch (...) {
      // An exception cannot cross GTK's C frames; a hook that fails withholds nothing.
      handled = false;
    }
  }
  if (!handled) gtk_main_do_event(event);
}

void PutHookInPlace() {
  if (CurrentHook()) gdk_event_handler_set(DispatchThroughHook, nullptr, nullptr);
}

// While it yields, the toolkit routes events through a handler of its own and then sets GTK's
// plain dispatcher back, which would leave the application without its hook.
class HookKeepingEventLoop : public wxGUIEventLoop {
 protected:
  void DoYieldFor(long events_to_process) override {
    wxGUIEventLoop::DoYieldFor(events_to_process);
    PutHookInPlace();
  }
};

class HookKeepingAppTraits : public wxGUIAppTraits {
 public:
  wxEventLoopBase* CreateEventLoop() override { return new HookKeepingEventLoop; }
};

}  // namespace

void InstallAppMessageHook(AppMessageHook hook) {
  CurrentHook() = std::make_shared<AppMessageHook>(std::move(hook));
  PutHookInPlace();
}

wxAppTraits* CreateAppTraitsKeepingHook() { return new HookKeepingAppTraits; }

bool IsCloseRequestFor(const GdkEvent* event, GtkWidget* toplevel) {
  return event && toplevel && event->type == GDK_DELETE && event->any.window &&
         event->any.window == gtk_widget_get_window(toplevel);
}

bool IsRightButtonInside(const GdkEvent* event, GtkWidget* pane) {
  if (!event || !pane) return false;
  // Only the single press and its release: the second press of a double click arrives as a
  // GDK_2BUTTON_PRESS of its own and passes, as do keyboard events.
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return false;
  if (event->button.button != 3) return false;
  GtkWidget* target = gtk_get_event_widget(const_cast<GdkEvent*>(event));
  // gtk_widget_is_ancestor is false for the pane itself: its own widget does not lie below it.
  return target && gtk_widget_is_ancestor(target, pane);
}

bool IsRightButtonInBrowserView(const GdkEvent* event) {
  for (GtkWidget* view : BrowserViewHookWidgets()) {
    if (IsRightButtonInside(event, view)) return true;
  }
  return false;
}

}  // namespace quorvel
