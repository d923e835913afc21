#include "pane_window.h"

#include <gtest/gtest.h>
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
    // A new view starts on a blank page. That load is not the pane's and is never counted, whenever
    // it arrives: a count reset after a wait could take a late one for the first load of a test.
    const auto toolkits_own = [this](const wxWebViewEvent& event) {
      const wxString url = event.GetURL();
      return !starting_page_loaded_ && (url.empty() || url == "about:blank");
    };
    View().Bind(wxEVT_WEBVIEW_LOADED, [this, toolkits_own](wxWebViewEvent& event) {
      event.Skip();
      if (toolkits_own(event)) {
        starting_page_loaded_ = true;
        return;
      }
      ++loads;
    });
    View().Bind(wxEVT_WEBVIEW_NAVIGATED, [this, toolkits_own](wxWebViewEvent& event) {
      event.Skip();
      if (!toolkits_own(event)) committed.push_back(event.GetURL().utf8_string());
    });
    View().Bind(wxEVT_WEBVIEW_TITLE_CHANGED, [this](wxWebViewEvent& event) {
      event.Skip();
      if (starting_page_loaded_) titles.push_back(event.GetString().utf8_string());
    });
  }
  frame_->Layout();
  if (!RunUntil([this] { return gtk_widget_get_mapped(frame_->GetHandle()); })) {
    ADD_FAILURE() << "the test window was not mapped within 10 s";
  }
  // What is recorded from here on comes from the pane's own operations.
  if (create_view && !RunUntil([this] { return starting_page_loaded_; })) {
    ADD_FAILURE() << "the engine did not load the new view's blank page within 10 s";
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

bool Xdotool(const std::string& arguments) {
  // `--sync` waits for the X server's answer without end: a window that never shows would hold the
  // whole test program until ctest's limit.
  return std::system(("timeout 10 xdotool " + arguments).c_str()) == 0;
}

bool MoveMouseTo(wxPoint screen) {
  return Xdotool("mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
}

std::string ShownText(wxWindow& label) {
  // The toolkit's label is a GtkLabel of its own; its text is what is drawn, without access-key marks.
  GtkWidget* widget = label.GetHandle();
  return GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget)) : "";
}

}  // namespace quorvel::testing
