/*
 * Shows each download as a row and keeps the rows current. ShowDownload adds a row or refreshes an
 * existing one, and starts the timer when a shown download is active. Each tick reads the active
 * rows again with a rate sample, and the timer stops itself once none is left. A row takes its
 * state from its Download at every update and keeps only the rate and the last byte count between
 * updates. Rows hold plain references to their downloads, so they must be destroyed first.
 */
#include "browser/downloads/downloads_window.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

#include "browser/common/host_display.h"
#include "browser/common/outside_text.h"
#include "browser/common/translation.h"
#include "browser/downloads/download.h"
#include "browser/downloads/download_files.h"
#include "browser/downloads/download_manager.h"

namespace quorvel {
namespace {

// Sizes at 96 dots per inch.
constexpr int kWindowWidth = 520;
// The window grows with its rows up to this many; from then on the list scrolls.
constexpr int kMostRowsShown = 5;
// Progress is read from the engine at this pace rather than on each piece of data it reports.
constexpr int kTickMs = 250;
// The gauge counts in thousandths of the total, so byte counts too large for its int range still
// fit.
constexpr int kGaugeRange = 1000;

}  // namespace

DownloadRow::DownloadRow(wxWindow* parent, Download& download) : wxPanel(parent), download_(download) {
  // The name is the server's, the outcome's line holds paths and the engine's words: shown as they are.
  name_ = new wxStaticText(this, wxID_ANY, OutsideLabel(download.Name()), wxDefaultPosition, wxDefaultSize,
                           wxST_ELLIPSIZE_MIDDLE);
  name_->SetFont(name_->GetFont().Bold());
  // The site the file comes from, as the user knows its name (host_display.h).
  source_ = new wxStaticText(this, wxID_ANY,
                             OutsideLabel(FillIn(Translate("from %s"), {HostForDisplay(AddressHost(download.Url()))})),
                             wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
  status_ =
      new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
  gauge_ = new wxGauge(this, wxID_ANY, kGaugeRange, wxDefaultPosition, FromDIP(wxSize(-1, 8)));
  pause_ = new wxButton(this, wxID_ANY, _("Pause"));
  pause_->Bind(wxEVT_BUTTON, &DownloadRow::OnPause, this);
  button_ = new wxButton(this, wxID_ANY, _("Cancel"));
  button_->Bind(wxEVT_BUTTON, &DownloadRow::OnButton, this);
  Label(button_, _("Cancel"), Translate("Cancel the download of %s"));

  auto* texts = new wxBoxSizer(wxVERTICAL);
  texts->Add(name_, wxSizerFlags().Expand());
  texts->Add(source_, wxSizerFlags().Expand());
  texts->Add(status_, wxSizerFlags().Expand().Border(wxTOP, FromDIP(2)));
  texts->Add(gauge_, wxSizerFlags().Expand().Border(wxTOP, FromDIP(4)));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(texts, wxSizerFlags(1).CentreVertical());
  row->Add(pause_, wxSizerFlags().CentreVertical().Border(wxLEFT, FromDIP(8)));
  row->Add(button_, wxSizerFlags().CentreVertical().Border(wxLEFT, FromDIP(8)));
  SetSizer(row);
  // Comes last because it writes to the status, the gauge and both buttons, which must exist by
  // then.
  UpdateFromDownload(false);
}

// The visible label is set only when it differs, as this runs at every tick. The spoken text has a
// place for the file's name, so that rows with equal buttons can be told apart by ear.
void DownloadRow::Label(wxButton* button, const wxString& label, const std::string& spoken) {
  if (button->GetLabel() != label) button->SetLabel(label);
  const std::string name = FillIn(spoken, {download_.Name()});
  if (AtkObject* accessible = gtk_widget_get_accessible(button->GetHandle()))
    atk_object_set_name(accessible, name.c_str());
}

// A download that has not ended gets its line, gauge and pause button renewed at each call. An
// ended one gets its outcome written once, and later calls leave the row alone.
void DownloadRow::UpdateFromDownload(bool sample_rate) {
  if (download_.GetState() != Download::State::kEnded) {
    const std::uint64_t received = download_.Received();
    RowFacts facts = download_.Facts(std::nullopt);
    // The rate is of bytes flowing now: a pause, a wait or a start from the first byte begins it anew.
    if (facts.phase != RowFacts::Phase::kRunning && facts.phase != RowFacts::Phase::kEngineRunning) {
      rate_ = TransferRate();
    } else if (received < last_received_) {
      // Fewer bytes than at the last read mean that the transfer began again, and samples from
      // before would spoil the rate.
      rate_ = TransferRate();
    } else if (sample_rate) {
      // Only the timer's reads add samples; updates from the constructor, a button or ShowDownload
      // just show the rate as it stands.
      rate_.Add(download_.Elapsed(), received);
    }
    last_received_ = received;
    facts.bytes_per_second = rate_.BytesPerSecond();
    status_->SetLabel(wxString::FromUTF8(RowLine(facts)));
    // A total of zero is kept from the division, and bytes beyond the total count as the total.
    // With 50 MB of 200 MB the gauge stands at 250 of 1000.
    if (const auto total = download_.Total(); total && *total > 0) {
      gauge_->SetValue(static_cast<int>(std::min<std::uint64_t>(received, *total) * kGaugeRange / *total));
    } else if (facts.phase == RowFacts::Phase::kRunning || facts.phase == RowFacts::Phase::kEngineRunning) {
      // Without a usable total the gauge only shows movement, and only while bytes flow; in other
      // phases it stays as it was.
      gauge_->Pulse();
    }
    const bool shown_before = pause_->IsShown();
    if (download_.CanResume()) {
      Label(pause_, _("Resume"), Translate("Resume the download of %s"));
      pause_->Show();
    } else if (download_.CanPause()) {
      Label(pause_, _("Pause"), Translate("Pause the download of %s"));
      pause_->Show();
    } else {
      pause_->Hide();
    }
    // The texts take the width the pause button leaves, so the row is laid out again only when the
    // button comes or goes.
    if (shown_before != pause_->IsShown()) Layout();
    return;
  }
  pause_->Hide();
  // An ended download must have an outcome, as it is read here without a test.
  const DownloadOutcome& outcome = *download_.Outcome();
  const std::string line = OutcomeLine(outcome);
  const wxString label = OutsideLabel(line);
  // The outcome's line on the label marks the work below as done, which makes repeated calls
  // harmless.
  if (status_->GetLabel() == label) return;
  status_->SetLabel(label);
  status_->SetToolTip(wxString::FromUTF8(line));
  const bool saved = outcome.kind == DownloadOutcome::Kind::kSaved;
  gauge_->SetValue(saved ? kGaugeRange : 0);
  // A saved file is never opened from here, only the folder that holds it.
  Label(button_, _("Open folder"), Translate("Open the folder of %s"));
  // OnButton may have disabled the button while a cancel was under way. It is shown again only for
  // a saved file, as nothing else leaves a folder to open.
  button_->Enable();
  button_->Show(saved);
  Layout();
}

wxString DownloadRow::Status() const { return status_->GetLabelText(); }

void DownloadRow::OnPause(wxCommandEvent&) {
  if (download_.CanResume()) {
    download_.Resume();
  } else {
    download_.Pause();
  }
  // Read at once, so that the button changes between Pause and Resume without waiting for a tick.
  if (download_.GetState() != Download::State::kEnded) UpdateFromDownload(false);
}

void DownloadRow::OnButton(wxCommandEvent&) {
  if (download_.GetState() != Download::State::kEnded) {
    download_.Cancel();
    // A cancel may still be under way when the call returns. The button then stays disabled until
    // the outcome arrives, so it cannot be pressed twice.
    if (download_.GetState() != Download::State::kEnded) button_->Disable();
    return;
  }
  wxLaunchDefaultApplication(wxString::FromUTF8(FolderOf(download_.Destination())));
}

DownloadsWindow::DownloadsWindow(DownloadManager& manager)
    : wxFrame(nullptr, wxID_ANY, _("Downloads"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX),
      manager_(manager),
      timer_(this) {
  list_ = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
  list_->SetScrollRate(0, FromDIP(8));
  list_->SetSizer(new wxBoxSizer(wxVERTICAL));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list_, wxSizerFlags(1).Expand());
  SetSizer(sizer);
  Bind(wxEVT_TIMER, &DownloadsWindow::OnTick, this);
  Bind(wxEVT_CLOSE_WINDOW, &DownloadsWindow::OnClose, this);
}

DownloadsWindow::~DownloadsWindow() {
  timer_.Stop();
  // The rows go before the downloads they show.
  DestroyChildren();
  // The rows were children of the list and are destroyed by now; the vector held bare pointers to
  // them.
  rows_.clear();
  manager_.WindowDestroyed(this);
}

// wxWidgets deletes a frame some time after this call, so the timer is stopped here and not only
// in the destructor, or ticks could still arrive in between.
bool DownloadsWindow::Destroy() {
  timer_.Stop();
  return wxFrame::Destroy();
}

bool DownloadsWindow::HasRow(const Download& download) const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [&](DownloadRow* r) { return &r->GetDownload() == &download; });
}

void DownloadsWindow::ShowDownload(Download& download) {
  auto row = std::find_if(rows_.begin(), rows_.end(),
                          [&](DownloadRow* r) { return &r->GetDownload() == &download; });
  if (row == rows_.end()) {
    // The list owns the row as its parent window; rows_ only points to it.
    rows_.push_back(new DownloadRow(list_, download));
    list_->GetSizer()->Add(rows_.back(), wxSizerFlags().Expand().Border(wxALL, FromDIP(8)));
    Fit();
    // The window is centred only as it appears, so a later download does not move it from where
    // the user put it. Raising it is likewise kept to new rows; a mere update does not bring it
    // forward.
    if (!IsShown()) {
      Centre();
      wxFrame::Show();
    }
    Raise();
  } else {
    (*row)->UpdateFromDownload(false);
  }
  // Rows are read while data flows or a try is counted down to; a paused or stopped row changes only
  // with a move, which brings it here.
  const bool running =
      std::any_of(rows_.begin(), rows_.end(), [](DownloadRow* r) { return r->GetDownload().Active(); });
  // Starting a running timer would begin its interval anew, and frequent calls could then hold off
  // the tick.
  if (running && !timer_.IsRunning()) timer_.Start(kTickMs);
}

void DownloadsWindow::OnTick(wxTimerEvent&) {
  bool running = false;
  for (DownloadRow* row : rows_) {
    if (!row->GetDownload().Active()) continue;
    row->UpdateFromDownload(true);
    running = true;
  }
  // ShowDownload starts the timer again when a download becomes active.
  if (!running) timer_.Stop();
}

void DownloadsWindow::OnClose(wxCloseEvent& event) {
  // Closing the window with downloads running cancels them, once the user has said so.
  if (!manager_.AllowClose(this, event.CanVeto(), /*ends_program=*/false)) event.Veto();
}

// Sizes the window by its first row, taking the others to be as high. The 16 added is the border
// of 8 above and below that ShowDownload gives each row. With rows of 70 pixels at 96 dots per
// inch, three need 258 and eight get the height of five, 430. With no rows the height is 40.
void DownloadsWindow::Fit() {
  list_->FitInside();
  const int rows_shown = std::min<int>(static_cast<int>(rows_.size()), kMostRowsShown);
  const int row_height = rows_.empty() ? 0 : rows_.front()->GetBestSize().GetHeight() + FromDIP(16);
  SetClientSize(FromDIP(kWindowWidth), std::max(row_height * rows_shown, FromDIP(40)));
  Layout();
}

}  // namespace quorvel
