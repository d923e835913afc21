#include "browser/windows/new_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/nativewin.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include "browser/common/browser_views.h"
#include "browser/common/modal_dialogs.h"
#include "browser/common/page_bar.h"
#include "browser/common/view_allowance.h"
#include "browser/common/view_record.h"
#include "browser/downloads/download_manager.h"
#include "browser/errors/failure_view.h"
#include "browser/input/page_input.h"
#include "browser/links/app_links.h"
#include "browser/pages/page_watch.h"
#include "browser/windows/window_placement.h"

namespace quorvel {
namespace {

WindowBox BoxOf(const wxRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

WindowBox WorkAreaOf(const wxWindow* window) {
  const int index = wxDisplay::GetFromWindow(window);
  return BoxOf(wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea());
}

// The window that owns every browser window a view opens; new windows are not opened once it is gone
// or going.
struct NewWindowOwner {
  wxWeakRef<wxWindow> window;
};

// One window for each click or key of the user's (common/page_allowance.h): the engine counts every
// request a click's handler makes as the user's, fifty as well as one; the rest see null.
WebKitWebView* OnCreate(WebKitWebView* opener, WebKitNavigationAction* action, NewWindowOwner* owner) {
  if (!owner->window || owner->window->IsBeingDeleted()) return nullptr;
  // A window asked for a link to another application: the application is asked about, no window opens.
  if (TakeApplicationLinkForNewWindow(opener, action)) return nullptr;
  PageAllowance* allowance = AllowanceOf(opener);
  if (!allowance ||
      !allowance->TakeNewWindow(webkit_navigation_action_is_user_gesture(action), AllowanceClockMs()))
    return nullptr;
  return BrowserWindow::Open(opener, owner->window);
}

// The engine emits `create` only for requests it allows: a page's request made without the user's
// click is blocked before (WebKitSettings:javascript-can-open-windows-automatically is off).
void AnswerCreate(WebKitWebView* view, wxWindow* owner) {
  g_signal_connect_data(
      view, "create", G_CALLBACK(OnCreate), new NewWindowOwner{owner},
      [](gpointer data, GClosure*) { delete static_cast<NewWindowOwner*>(data); }, GConnectFlags(0));
}

// What every view of the program has, the pane's and those of its browser windows: an allowance of
// new windows and downloads that starts afresh with each page, new windows of the program's own, downloads
// that ask first, links to other applications asked about, the program's page for a load that fails, the
// browser's keys and mouse, the right-click rule (through `hook_widget`, the widget the page lies below), and
// a watch on its page (dialogs, a page that does not answer, its process's end).
void PrepareBrowserView(WebKitWebView* view, wxWindow* input_host, GtkWidget* hook_widget, wxWindow* owner) {
  // Where every part below keeps its state (view_record.h).
  MakeViewRecord(view);
  GiveViewAPageBar(view, input_host);
  FollowPagesForAllowance(view);
  AnswerCreate(view, owner);
  PrepareViewForDownloads(view);
  FollowApplicationLinks(view);
  ShowFailurePages(view);
  WatchPage(view, input_host);
  AttachPageInput(view, input_host);
  RegisterBrowserView(hook_widget);
}

void DisconnectToolkitHandler(WebKitWebView* view, const char* signal, wxWebView& toolkit_view) {
  g_signal_handlers_disconnect_matched(view, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                       g_signal_lookup(signal, WEBKIT_TYPE_WEB_VIEW), 0, nullptr, nullptr,
                                       &toolkit_view);
}

}  // namespace

WebKitWebView* BrowserWindow::Open(WebKitWebView* opener, wxWindow* owner) {
  return (new BrowserWindow(opener, owner))->View();
}

BrowserWindow::BrowserWindow(WebKitWebView* opener, wxWindow* owner) : wxFrame(owner, wxID_ANY, wxString()) {
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(owner))) SetIcons(top->GetIcons());
  // The engine reads the window's place as the page's starting point (a page that names no size keeps
  // it), so the hidden window has its default place before the view is returned.
  GtkWidget* opener_window = gtk_widget_get_toplevel(GTK_WIDGET(opener));
  WindowBox opener_box = BoxOf(owner->GetScreenRect());
  if (GTK_IS_WINDOW(opener_window)) {
    gtk_window_get_position(GTK_WINDOW(opener_window), &opener_box.x, &opener_box.y);
    gtk_window_get_size(GTK_WINDOW(opener_window), &opener_box.width, &opener_box.height);
  }
  const WindowBox start = DefaultNewWindowBox(opener_box, WorkAreaOf(owner));
  Move(start.x, start.y);
  SetClientSize(start.width, start.height);

  // The new view is floating: the window's container takes that reference and the toolkit adds its
  // own, which it drops when the window is destroyed. The engine takes none of the returned view.
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener));
  auto* page_host = new wxNativeWindow(this, wxID_ANY, GTK_WIDGET(view_));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(page_host, wxSizerFlags(1).Expand());
  SetSizer(sizer);

  PrepareBrowserView(view_, page_host, gtk_widget_get_parent(GTK_WIDGET(view_)), owner);
  // The user's close goes at once: the page's dialogs are dismissed and a stuck page's process ended.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    LeavePageOfClosingWindow(view_);
    event.Skip();
  });
  g_signal_connect(view_, "ready-to-show", G_CALLBACK(OnReadyToShow), this);
  g_signal_connect(view_, "close", G_CALLBACK(OnCloseRequested), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(OnTitleChanged), this);
  g_signal_connect(view_, "notify::uri", G_CALLBACK(OnTitleChanged), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(webkit_web_view_get_context(view_), "download-started", G_CALLBACK(OnDownloadStarted),
                   this);
}

BrowserWindow::~BrowserWindow() {
  // The view outlives this object for a moment (its widget goes with the window's children); nothing
  // it reports may reach a window that is gone.
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_context(view_), this);
  if (download_) {
    g_signal_handlers_disconnect_by_data(download_, this);
    g_object_unref(download_);
  }
}

void BrowserWindow::OnReadyToShow(WebKitWebView* view, BrowserWindow* window) {
  GdkRectangle asked{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &asked);
  const WindowBox box = FitOnWorkArea({asked.x, asked.y, asked.width, asked.height}, WorkAreaOf(window));
  window->Move(box.x, box.y);
  window->SetClientSize(box.width, box.height);
  window->Show();
  window->Raise();
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

void BrowserWindow::OnCloseRequested(WebKitWebView*, BrowserWindow* window) { window->CloseSoon(); }

void BrowserWindow::OnTitleChanged(WebKitWebView* view, void*, BrowserWindow* window) {
  // A page without a title is named by its address, as a browser names its tab.
  const char* title = webkit_web_view_get_title(view);
  const char* uri = webkit_web_view_get_uri(view);
  window->SetTitle(wxString::FromUTF8(title && *title ? title : uri ? uri : ""));
}

void BrowserWindow::OnLoadChanged(WebKitWebView*, int load_event, BrowserWindow* window) {
  if (load_event == WEBKIT_LOAD_COMMITTED) window->committed_ = true;
}

// The engine ends a load that became a download with this error, before or after it reports the
// download; either way the window has nothing to show.
int BrowserWindow::OnLoadFailed(WebKitWebView*, int, char*, GError* error, BrowserWindow* window) {
  if (!window->committed_ && g_error_matches(error, WEBKIT_POLICY_ERROR,
                                             WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    window->Hide();
  }
  return FALSE;
}

void BrowserWindow::OnDownloadStarted(void*, WebKitDownload* download, BrowserWindow* window) {
  if (webkit_download_get_web_view(download) != window->view_ || window->committed_ || window->download_)
    return;
  window->Hide();
  // A browser closes a window opened for nothing but a download; this one waits for the download's
  // end, so that the save dialog, which may belong to it, and the download itself are done with it.
  window->download_ = WEBKIT_DOWNLOAD(g_object_ref(download));
  g_signal_connect(download, "finished", G_CALLBACK(OnDownloadFinished), window);
}

// Reported after a failure or a cancellation too.
void BrowserWindow::OnDownloadFinished(WebKitDownload*, BrowserWindow* window) { window->CloseSoon(); }

void BrowserWindow::CloseSoon() {
  // A question of the program's over the window (where a link of its page should go, where to save
  // its file) may be up, with the code that asked it waiting in it: the window goes once that is over,
  // out of sight meanwhile.
  Hide();
  WhenBackInMainLoop([window = wxWeakRef<BrowserWindow>(this)] {
    if (!window || window->IsBeingDeleted()) return;
    window->Destroy();
    // The toolkit deletes the window when it is next idle; a hidden window gets no event that would
    // bring that about.
    wxWakeUpIdle();
  });
}

void PrepareToolkitView(wxWebView& view, wxWindow* owner) {
  auto* page = WEBKIT_WEB_VIEW(view.GetNativeBackend());
  // wxWidgets 3.2 answers `create` with the opener's own view: it notes that a new window was asked
  // for and returns the view that asked, meaning to pass the address on as an event from the next
  // navigation decision and refuse that navigation. The engine takes the returned view as the new
  // page and reads the window features a page opened as a new window carries; the opener's own page
  // was not opened that way and has none, and the engine's check of that optional value aborts the
  // process (measured: a handler returning the opener's view aborts the same way, one returning NULL
  // or a related view does not). Its navigation-policy handler, for its part, refuses every
  // new-window decision (a link or form with a target of "_blank"), so such a link does nothing.
  // Neither is used here: the engine's default policy allows the new-window decision and a new,
  // related view answers `create`. The pane has no use for the toolkit's navigating event, which
  // that policy handler sends.
  DisconnectToolkitHandler(page, "create", view);
  DisconnectToolkitHandler(page, "decide-policy", view);
  // The toolkit's view widget holds the engine's view, which receives the page's input.
  PrepareBrowserView(page, &view, view.GetHandle(), owner);
}

}  // namespace quorvel
