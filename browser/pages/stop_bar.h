#pragma once

#include <wx/panel.h>

#include <functional>

class wxButton;

namespace quorvel {

// The bar above a page that does not answer: "This page is not responding." with Stop page and Wait,
// as desktop browsers offer. It takes the keyboard from the page when it shows (the page does not
// answer keys anyway): Enter stops the page, Tab reaches Wait.
class StopBar : public wxPanel {
 public:
  StopBar(wxWindow* parent, std::function<void()> stop, std::function<void()> wait);

  // Shows or hides the bar, laying out its parent. Shown while the page had the keyboard, Stop page
  // takes it (elsewhere in the window, the user is left where they are); hidden while the bar had it,
  // `give_back` hands it back to the page.
  void Offer(bool offer, bool page_had_focus, const std::function<void()>& give_back);

 private:
  wxButton* stop_;
};

// Puts a hidden bar into `page_host`'s parent, right above `page_host`.
StopBar* AddStopBar(wxWindow* page_host, std::function<void()> stop, std::function<void()> wait);

}  // namespace quorvel
