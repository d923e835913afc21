#pragma once

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <string>
#include <vector>

#include "browser/downloads/download_progress.h"

class wxButton;
class wxGauge;
class wxScrolledWindow;
class wxStaticText;

namespace quorvel {

class Download;
class DownloadManager;

// One download's row: its name, how far it got and in which state (received of total, the rate, the
// time left; paused, resuming in N s, stopped) or how it ended; a button to pause or resume it, and one
// to cancel it while it has not ended or to open the folder of the saved file. Both are reached with
// Tab and named for screen readers with the file they act on.
class DownloadRow : public wxPanel {
 public:
  DownloadRow(wxWindow* parent, Download& download);

  // Reads the download's state again; `sample_rate` adds a sample to the rate. Not named Refresh,
  // which would hide the window's own repaint.
  void UpdateFromDownload(bool sample_rate);
  Download& GetDownload() const { return download_; }
  wxString Status() const;
  // The labels of its name, of the site it comes from and of how far it got, as tests read them.
  wxStaticText* NameText() const { return name_; }
  wxStaticText* SourceText() const { return source_; }
  wxStaticText* StatusText() const { return status_; }
  wxButton* Button() const { return button_; }
  wxButton* PauseButton() const { return pause_; }

 private:
  void OnButton(wxCommandEvent& event);
  void OnPause(wxCommandEvent& event);
  // Sets a button's label, and the name a screen reader gives it, which names the file.
  void Label(wxButton* button, const wxString& label, const std::string& spoken);

  Download& download_;
  TransferRate rate_;
  std::uint64_t last_received_ = 0;
  wxStaticText* name_;
  wxStaticText* source_;  // the site it comes from
  wxStaticText* status_;
  wxGauge* gauge_;
  wxButton* pause_;
  wxButton* button_;
};

// The program's downloads window: a row for each download the user chose a destination for, from
// the moment it starts until the window is closed.
class DownloadsWindow : public wxFrame {
 public:
  explicit DownloadsWindow(DownloadManager& manager);
  ~DownloadsWindow() override;

  // Stops following the downloads: the window is on its way out.
  bool Destroy() override;
  // Adds the download's row, or brings it up to date.
  void ShowDownload(Download& download);
  bool HasRow(const Download& download) const;
  const std::vector<DownloadRow*>& Rows() const { return rows_; }

 private:
  void OnTick(wxTimerEvent& event);
  void OnClose(wxCloseEvent& event);
  void Fit();

  DownloadManager& manager_;
  wxScrolledWindow* list_;
  std::vector<DownloadRow*> rows_;
  wxTimer timer_;
};

}  // namespace quorvel
