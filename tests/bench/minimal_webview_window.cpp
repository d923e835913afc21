// The floor of this toolkit: a bare window holding an empty web view, created eagerly.
// The start-up benchmark measures the program against it.
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>
#include <wx/wx.h>

class MinimalApplication : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "minimal", wxDefaultPosition, wxSize(1120, 733));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(wxWebView::New(frame, wxID_ANY), 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    return true;
  }
};

wxIMPLEMENT_APP(MinimalApplication);
