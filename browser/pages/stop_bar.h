#pragma once

#include <wx/panel.h>

#include <functional>

class wxButton;

namespace quorvel {

// The bar above a page that does not answer: "This page is not responding." with Stop page and Wait,
// as desktop browsers offer. It takes the keyboard when it shows (the page does not answer keys
// anyway): Enter stops the page, Tab reaches Wait.
class StopBar : public wxPanel {
 public:
  StopBar(wxWindow* parent, std::function<void()> stop, std::function<void()> wait);

  // Shows or hides the bar, laying out its parent; shown, Stop page has the focus.
  void Offer(bool offer);

 private:
  wxButton* stop_;
};

// Puts a hidden bar into `page_host`'s parent, right above `page_host`.
StopBar* AddStopBar(wxWindow* page_host, std::function<void()> stop, std::function<void()> wait);

}  // namespace quorvel
