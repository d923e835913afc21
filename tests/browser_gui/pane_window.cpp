#include "pane_window.h"

#include <gtk/gtk.h>
#include <wx/sizer.h>

#include <cstdlib>

#include "run_until.h"

namespace quorvel::testing {

PaneWindow::PaneWindow(bool create_view) {
  // Placed at the origin: without a window manager the window is neither moved nor maximised.
  frame_ = new wxFrame(nullptr, wxID_ANY, "pane", wxPoint(0, 0), wxSize(1000, 700));
  client_ = new wxPanel(frame_);
  list_ = new wxListCtrl(frame_, wxID_ANY, wxDefaultPosition, wxSize(220, -1), wxLC_LIST | wxLC_SINGLE_SEL);
  for (const char* name : {"first", "second", "third"}) list_->InsertItem(list_->GetItemCount(), name);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(client_, wxSizerFlags(1).Expand());
  sizer->Add(list_, wxSizerFlags(0).Expand());
  frame_->SetSizer(sizer);

  pane_ = std::make_unique<BrowserPane>(client_);
  list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& event) {
    list_right_clicked_items.push_back(event.GetIndex());
    event.Skip();
  });
  frame_->Show();
  if (create_view) {
    Pane().CreateView();
    View().Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& event) {
      ++loads;
      event.Skip();
    });
    View().Bind(wxEVT_WEBVIEW_NAVIGATED, [this](wxWebViewEvent& event) {
      committed.push_back(event.GetURL().utf8_string());
      event.Skip();
    });
    View().Bind(wxEVT_WEBVIEW_TITLE_CHANGED, [this](wxWebViewEvent& event) {
      titles.push_back(event.GetString().utf8_string());
      event.Skip();
    });
  }
  frame_->Layout();
  RunUntil([this] { return gtk_widget_get_mapped(frame_->GetHandle()); });
  if (create_view) {
    // The toolkit gives a new view the engine's empty document; let that settle so that what is
    // recorded from here on comes from the pane's own operations.
    WaitForLoads(1);
    loads = 0;
    committed.clear();
    titles.clear();
  }
}

PaneWindow::~PaneWindow() {
  pane_.reset();
  bool destroyed = false;
  frame_->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == frame_) destroyed = true;
    event.Skip();
  });
  frame_->Destroy();
  // The toolkit deletes the window when it is next idle; the next test starts after that.
  RunUntil([&] { return destroyed; }, 5000);
}

bool PaneWindow::WaitForLoads(int count, int timeout_ms) {
  return RunUntil([&] { return loads >= count; }, timeout_ms);
}

bool PaneWindow::WaitForTitle(const std::string& utf8_title, int timeout_ms) {
  return RunUntil([&] { return Title() == utf8_title; }, timeout_ms);
}

std::string PaneWindow::Title() const { return pane_->View()->GetCurrentTitle().utf8_string(); }

std::string PaneWindow::Url() const { return pane_->View()->GetCurrentURL().utf8_string(); }

wxPoint ScreenPoint(wxWindow& window, wxPoint client) { return window.ClientToScreen(client); }

bool Xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

bool MoveMouseTo(wxPoint screen) {
  return Xdotool("mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
}

}  // namespace quorvel::testing
