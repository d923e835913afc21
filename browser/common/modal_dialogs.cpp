#include "browser/common/modal_dialogs.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>

#include <memory>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

constexpr guint kBackInMainLoopCheckMs = 50;

std::vector<GtkWindow*> ModalWindowsOnScreen() {
  std::vector<GtkWindow*> modal;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_window_get_modal(window) && gtk_widget_get_mapped(GTK_WIDGET(window))) modal.push_back(window);
  }
  g_list_free(windows);
  return modal;
}

}  // namespace

bool ModalDialogOpen() { return !ModalWindowsOnScreen().empty(); }

bool InMainLoopOnly() {
  if (ModalDialogOpen()) return false;
  const wxEventLoopBase* main_loop = wxTheApp ? wxTheApp->GetMainLoop() : nullptr;
  return !main_loop || wxEventLoopBase::GetActive() == main_loop;
}

void WhenBackInMainLoop(std::function<void()> then) {
  if (InMainLoopOnly()) {
    then();
    return;
  }
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kBackInMainLoopCheckMs,
      [](gpointer data) -> gboolean {
        if (!InMainLoopOnly()) return G_SOURCE_CONTINUE;
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(then)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void DismissModalDialogs() {
  // A GTK dialog ends its wait on a response, whoever runs it: the toolkit's save dialog reads every
  // answer but "accept" as "cancel", a message box and GTK's own question return it as theirs.
  for (GtkWindow* window : ModalWindowsOnScreen()) {
    if (GTK_IS_DIALOG(window)) gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
  }
  // A modal dialog the toolkit draws itself is not a GTK dialog; it is ended the toolkit's way.
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog && dialog->IsModal() && !GTK_IS_DIALOG(dialog->GetHandle())) dialog->EndModal(wxID_CANCEL);
  }
}

}  // namespace quorvel
