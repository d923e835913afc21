#include "dialog_driver.h"

// clang-format off
// Before the X headers, whose macros (None, Bool) break its templates.
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// clang-format on

#include "tests/browser_gui/pane_window.h"
#include "tests/browser_gui/run_until.h"

namespace quorvel::testing {
namespace {

constexpr guint kPollMs = 50;

// The uppermost dialog on screen: a message box stands above the dialog it belongs to.
GtkWidget* UppermostDialog(DialogDriver::Kind& kind) {
  GtkWidget* chooser = nullptr;
  GtkWidget* question = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    auto* window = GTK_WIDGET(item->data);
    if (!gtk_widget_get_mapped(window)) continue;
    if (GTK_IS_MESSAGE_DIALOG(window)) question = window;
    if (GTK_IS_FILE_CHOOSER_DIALOG(window)) chooser = window;
  }
  g_list_free(windows);
  kind = question ? DialogDriver::Kind::kQuestion : DialogDriver::Kind::kSave;
  return question ? question : chooser;
}

std::string TakeString(char* text) {
  std::string value = text ? text : "";
  g_free(text);
  return value;
}

}  // namespace

DialogDriver::DialogDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
  timer_ = g_timeout_add(
      kPollMs,
      [](gpointer self) -> gboolean {
        static_cast<DialogDriver*>(self)->Poll();
        return G_SOURCE_CONTINUE;
      },
      this);
}

DialogDriver::~DialogDriver() {
  g_source_remove(timer_);
  if (answered_) g_object_remove_weak_pointer(G_OBJECT(answered_), reinterpret_cast<gpointer*>(&answered_));
}

bool DialogDriver::WaitUntilDone(int timeout_ms) {
  return RunUntil([this] { return Done(); }, timeout_ms);
}

void DialogDriver::Poll() {
  if (Done()) return;
  Kind kind;
  GtkWidget* dialog = UppermostDialog(kind);
  // A dialog answered a moment ago may still be on screen: wait for the next one. The chooser comes
  // back on top once the question about replacing a file is answered with "no".
  const Step& step = steps_[seen_.size()];
  if (!dialog || kind != step.kind || dialog == answered_) return;
  if (kind == Kind::kSave && answered_ && GTK_IS_MESSAGE_DIALOG(answered_)) return;

  Seen seen{kind};
  if (kind == Kind::kSave) {
    // The dialog takes its folder a moment after it is on screen.
    seen.folder = TakeString(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog)));
    if (seen.folder.empty()) return;
    seen.name = TakeString(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog)));
  } else {
    char* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    seen.text = TakeString(text);
  }
  seen_.push_back(seen);
  if (answered_) g_object_remove_weak_pointer(G_OBJECT(answered_), reinterpret_cast<gpointer*>(&answered_));
  answered_ = dialog;
  g_object_add_weak_pointer(G_OBJECT(answered_), reinterpret_cast<gpointer*>(&answered_));
  if (step.before) step.before();
  // Without a window manager nothing gives the dialog the keyboard: it is given it here.
  const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(dialog));
  if (!Xdotool("windowfocus --sync " + std::to_string(xid) + " key --clearmodifiers " + step.keys)) {
    ADD_FAILURE() << "xdotool did not give the dialog the keyboard and type \"" << step.keys
                  << "\" within 10 s";
  }
}

bool SendKeysTo(GtkWidget* window, const std::string& keys) {
  const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(window));
  return Xdotool("windowfocus --sync " + std::to_string(xid) + " key --clearmodifiers " + keys);
}

}  // namespace quorvel::testing
