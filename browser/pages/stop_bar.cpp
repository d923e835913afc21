/*
 * Builds the strip that tells the user a page is stuck and fits it into the window that holds the
 * page. AddStopBar creates it hidden under the page host's parent, which owns and deletes it;
 * after that, Offer shows and hides it. The buttons only run the callbacks given at creation and
 * do not hide the bar themselves.
 */
#include "browser/pages/stop_bar.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace quorvel {

// The wx name of the bar and its buttons, by which tests find them.
constexpr char kBarName[] = "quorvel-stop-bar";

StopBar::StopBar(wxWindow* parent, std::function<void()> stop, std::function<void()> wait)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, kBarName) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
  auto* text = new wxStaticText(this, wxID_ANY, _("This page is not responding."));
  text->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
  stop_ = new wxButton(this, wxID_ANY, _("Stop page"), wxDefaultPosition, wxDefaultSize, 0,
                       wxDefaultValidator, "stop-page");
  auto* wait_button = new wxButton(this, wxID_ANY, _("Wait"), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "wait");
  stop_->Bind(wxEVT_BUTTON, [stop](wxCommandEvent&) { stop(); });
  wait_button->Bind(wxEVT_BUTTON, [wait](wxCommandEvent&) { wait(); });
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(text, wxSizerFlags(1).CentreVertical().Border(wxLEFT | wxRIGHT, FromDIP(8)));
  sizer->Add(stop_, wxSizerFlags().Border(wxALL, FromDIP(4)));
  sizer->Add(wait_button, wxSizerFlags().Border(wxALL, FromDIP(4)));
  SetSizer(sizer);
}

void StopBar::Offer(bool offer, bool page_had_focus, const std::function<void()>& give_back) {
  // A repeated offer changes nothing, so it cannot pull the keyboard back to Stop page after the
  // user has tabbed to Wait.
  if (offer == IsShown()) return;
  // Read before Show, because hiding the bar takes the focus off its buttons.
  const wxWindow* focus = FindFocus();
  const bool bar_had_focus = focus && focus->GetParent() == this;
  Show(offer);
  GetParent()->Layout();
  if (offer && page_had_focus) stop_->SetFocus();
  if (!offer && bar_had_focus) give_back();
}

StopBar* AddStopBar(wxWindow* page_host, std::function<void()> stop, std::function<void()> wait) {
  wxWindow* container = page_host->GetParent();
  auto* bar = new StopBar(container, std::move(stop), std::move(wait));
  // A new child window counts as shown, and Offer(true) would then return early without layout or
  // focus.
  bar->Hide();
  wxSizer* sizer = container->GetSizer();
  if (!sizer) {
    sizer = new wxBoxSizer(wxVERTICAL);
    container->SetSizer(sizer);
  }
  size_t index = 0;
  for (const wxSizerItem* item : sizer->GetChildren()) {
    if (item->GetWindow() == page_host) break;
    ++index;
  }
  // With the host second of three items, index is 1 and the bar pushes it to 2; a host not found
  // counts up to 3 and the bar goes first.
  if (index >= sizer->GetItemCount()) index = 0;
  sizer->Insert(index, bar, wxSizerFlags().Expand());
  return bar;
}

}  // namespace quorvel
