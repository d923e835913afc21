#pragma once

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/webview.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/pane/browser_pane.h"

namespace quorvel::testing {

// A window laid out like the program's: the browser pane on the left, a list view beside it.
// It records what the engine reports about the pane.
class PaneWindow {
 public:
  // With create_view false the pane stays absent.
  explicit PaneWindow(bool create_view = true);
  ~PaneWindow();

  BrowserPane& Pane() { return *pane_; }
  wxWebView& View() { return *pane_->View(); }
  wxListCtrl& List() { return *list_; }
  wxFrame& Frame() { return *frame_; }

  // Runs the loop until the engine has finished `count` loads in all, or the time is up.
  bool WaitForLoads(int count, int timeout_ms = 10000);
  // Runs the loop until the page's title is `title`, or the time is up.
  bool WaitForTitle(const std::string& utf8_title, int timeout_ms = 10000);
  std::string Title() const;
  std::string Url() const;

  int loads = 0;
  std::vector<long> list_right_clicked_items;  // the item of every right click the list reported
  std::vector<std::string> committed;          // the URL of every load that committed, in order
  std::vector<std::string> titles;             // every title the page took, in order

 private:
  wxFrame* frame_;
  wxPanel* client_;
  wxListCtrl* list_;
  std::unique_ptr<BrowserPane> pane_;
  bool starting_page_loaded_ = false;
};

// Screen position of a point in a window's client area.
wxPoint ScreenPoint(wxWindow& window, wxPoint client);
// Real X input through xdotool, e.g. Xdotool("click 3"). Returns whether xdotool succeeded within 10 s.
bool Xdotool(const std::string& arguments);
bool MoveMouseTo(wxPoint screen);

// The text a label (a wxStaticText) shows on screen, as GTK has it; "" for any other window.
std::string ShownText(wxWindow& label);

}  // namespace quorvel::testing
