#include "browser/input/page_input.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "browser/common/view_allowance.h"
#include "browser/common/view_history.h"
#include "browser/common/view_record.h"
#include "browser/input/find_dialog.h"
#include "browser/input/held_keys.h"
#include "browser/input/page_keys.h"
#include "browser/input/zoom_steps.h"

namespace quorvel {

// What the view's keys and buttons need between events; a part of the view's record.
struct PageInput {
  WebKitWebView* view = nullptr;
  wxWeakRef<wxWindow> host;
  wxWeakRef<FindDialog> find_dialog;
  WheelZoom wheel;
  HeldKeys held;
};

namespace {

KeyPress ToKeyPress(const GdkEventKey* event) {
  return {event->keyval, (event->state & GDK_CONTROL_MASK) != 0, (event->state & GDK_MOD1_MASK) != 0,
          (event->state & GDK_SHIFT_MASK) != 0};
}

void Run(PageInput& input, PageCommand command) {
  WebKitWebView* view = input.view;
  switch (command) {
    case PageCommand::None:
      break;
    case PageCommand::Back:
      NoteUserNavigated(view);
      GoBackToAPage(view);
      break;
    case PageCommand::Forward:
      NoteUserNavigated(view);
      if (webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
      break;
    case PageCommand::Reload:
      NoteUserNavigated(view);
      webkit_web_view_reload(view);
      break;
    case PageCommand::Stop:
      webkit_web_view_stop_loading(view);
      break;
    case PageCommand::ZoomIn:
    case PageCommand::ZoomOut:
    case PageCommand::ZoomReset:
      webkit_web_view_set_zoom_level(view, NextZoomLevel(webkit_web_view_get_zoom_level(view), command));
      break;
    case PageCommand::Find:
      if (!input.find_dialog && input.host) input.find_dialog = new FindDialog(input.host, view);
      if (input.find_dialog) input.find_dialog->Present();
      break;
  }
}

// Keys count only when the page itself has the focus, not a widget the engine shows inside the view
// (a script's alert, say).
gboolean RunKey(GtkWidget* widget, GdkEventKey* event, PageInput* input, KeyStage stage) {
  if (!gtk_widget_is_focus(widget)) return FALSE;
  const PageCommand command = CommandForKey(ToKeyPress(event), stage);
  if (command == PageCommand::None) return FALSE;
  Run(*input, command);
  return TRUE;
}

gboolean OnKeyBeforePage(GtkWidget* widget, GdkEventKey* event, PageInput* input) {
  return RunKey(widget, event, input, KeyStage::BeforePage);
}

// Connected after the engine's own handler, which takes every key for the page and hands the key
// back through the toolkit when the page left it unhandled: only then does it get here.
gboolean OnKeyLeftByPage(GtkWidget* widget, GdkEventKey* event, PageInput* input) {
  return RunKey(widget, event, input, KeyStage::LeftByPage);
}

// A key the page receives is the user's action in it (common/page_allowance.h); a modifier pressed
// alone is not, nor a key the program takes for itself (handled before this), nor the presses a held
// key repeats.
gboolean OnKeyForPage(GtkWidget* widget, GdkEventKey* event, PageInput* input) {
  const bool fresh = input->held.Pressed(event->hardware_keycode);
  if (fresh && gtk_widget_is_focus(widget) && !event->is_modifier) NoteUserAction(input->view);
  return FALSE;
}

gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, PageInput* input) {
  input->held.Released(event->hardware_keycode);
  return FALSE;
}

// The releases of the keys held now go to whatever has the keyboard next.
gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, PageInput* input) {
  input->held.ForgetAll();
  return FALSE;
}

// The side buttons are taken from the page, press and release alike; the press acts. A press of any
// other button goes to the page, and is the user's action in it.
gboolean OnButton(GtkWidget*, GdkEventButton* event, PageInput* input) {
  const PageCommand command = CommandForButton(event->button);
  if (command == PageCommand::None) {
    if (event->type == GDK_BUTTON_PRESS) NoteUserAction(input->view);
    return FALSE;
  }
  if (event->type == GDK_BUTTON_PRESS) Run(*input, command);
  return TRUE;
}

// Ctrl and the wheel zoom and never scroll the page. The engine hands a wheel event the page left
// unhandled back through the toolkit, so this handler must take it the first time.
gboolean OnScroll(GtkWidget*, GdkEventScroll* event, PageInput* input) {
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  double delta_y = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP:
      delta_y = -1;
      break;
    case GDK_SCROLL_DOWN:
      delta_y = 1;
      break;
    case GDK_SCROLL_SMOOTH:
      delta_y = event->delta_y;
      break;
    default:
      break;
  }
  if (delta_y == 0) return FALSE;
  Run(*input, input->wheel.Scroll(delta_y));
  return TRUE;
}

}  // namespace

void AttachPageInput(WebKitWebView* view, wxWindow* host) {
  PageInput* input = StartPart(view, &ViewRecord::input);
  if (!input) return;
  input->view = view;
  input->host = host;
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnKeyBeforePage), input);
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnKeyForPage), input);
  g_signal_connect(view, "key-release-event", G_CALLBACK(OnKeyRelease), input);
  g_signal_connect(view, "focus-out-event", G_CALLBACK(OnFocusOut), input);
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(OnKeyLeftByPage), input);
  g_signal_connect(view, "button-press-event", G_CALLBACK(OnButton), input);
  g_signal_connect(view, "button-release-event", G_CALLBACK(OnButton), input);
  g_signal_connect(view, "scroll-event", G_CALLBACK(OnScroll), input);
}

}  // namespace quorvel
