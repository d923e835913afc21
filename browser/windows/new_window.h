#pragma once

#include <wx/frame.h>

typedef struct _GError GError;
typedef struct _WebKitDownload WebKitDownload;
typedef struct _WebKitWebView WebKitWebView;
class wxWebView;

namespace quorvel {

// A browser window of the program's own, opened for a page's request for a new window (a link or
// form with a target of "_blank", window.open from a click). Its view is related to the opener's: the
// same page process, settings, cookies and session, so window.opener works. It shows once the page is
// ready, placed and sized as the page asked within the screen's work area, and takes its title from
// its page; window.close() closes it. When its first page turns into a download (a link to a file with
// a target of "_blank") it has nothing to show: it hides, and closes once the download has ended. It
// has the pane's keys, right-click rule and downloads, and its own new-window requests open further
// windows the same way. The program's main window owns it: it closes with the main window.
class BrowserWindow : public wxFrame {
 public:
  // Answers the engine's request for a new window from `opener`'s page: a hidden window holding a
  // new view related to the opener's, which it returns for the engine to load the page into.
  static WebKitWebView* Open(WebKitWebView* opener, wxWindow* owner);
  ~BrowserWindow() override;

  WebKitWebView* View() const { return view_; }

 private:
  BrowserWindow(WebKitWebView* opener, wxWindow* owner);

  static void OnReadyToShow(WebKitWebView* view, BrowserWindow* window);
  static void OnCloseRequested(WebKitWebView* view, BrowserWindow* window);
  static void OnTitleChanged(WebKitWebView* view, void* property, BrowserWindow* window);
  static void OnLoadChanged(WebKitWebView* view, int load_event, BrowserWindow* window);
  static int OnLoadFailed(WebKitWebView* view, int load_event, char* uri, GError* error,
                          BrowserWindow* window);
  static void OnDownloadStarted(void* context, WebKitDownload* download, BrowserWindow* window);
  static void OnDownloadFinished(WebKitDownload* download, BrowserWindow* window);
  void CloseSoon();

  WebKitWebView* view_ = nullptr;
  // Whether a page has ever been shown in the window.
  bool committed_ = false;
  // The download its first page turned into, held until it ends.
  WebKitDownload* download_ = nullptr;
};

// Gives the toolkit's view what the views of browser windows have: its page's new-window requests
// open browser windows owned by `owner`, in place of the toolkit's own answer (which ends the process,
// see new_window.cpp), and downloads, keys, mouse and the right-click rule are the same.
void PrepareToolkitView(wxWebView& view, wxWindow* owner);

}  // namespace quorvel
