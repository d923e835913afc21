#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/downloads/download.h"
#include "browser/downloads/retry_rule.h"

typedef struct _WebKitDownload WebKitDownload;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
class wxMessageDialog;
class wxWindow;

namespace quorvel {

class DownloadsWindow;

// Makes every answer the view cannot show a download, and every download of the view's engine (of
// each view sharing its context, the related views of windows it opens among them) follow the
// program's rules: asked first, shown while it runs, saved only whole, and one for each click or key
// of the user's (common/page_allowance.h), the rest refused with a notice in the bar above the page
// (common/page_bar.h). The answers a view turns into downloads are decided per view: call this once
// for each view, also for views the pane's pages open.
void PrepareViewForDownloads(WebKitWebView* view);

// Whether a window that ends the program may close. With downloads running, asks the user whether to
// cancel them, and "no" keeps it open; when it may close, every download still running is cancelled
// (its temporary file removed), the asks still queued are dropped and the downloads window goes; until
// `parent` is gone, a page's new download is dropped without a dialog. With `may_refuse` false, or
// when a close request already chose to end the program (TakeCloseRequest), nothing is asked. A null
// `parent` ends the downloads and leaves nothing to wait for.
bool DownloadsAllowClose(wxWindow* parent, bool may_refuse = true);

// A request from the desktop to close `window`, the window that ends the program, seen before the
// toolkit handles it (the toolkit passes it over while a modal dialog is up). Decides what it means
// (close_request.h) and carries that out; returns whether the request was dealt with here, false
// leaving it to the window's own close. Whatever else is up or under way (a dialog, the downloads
// window's question or its wait for cancelled downloads), the request ends the program.
bool TakeCloseRequest(wxWindow& window);

// Whether a close request already chose to end the program (TakeCloseRequest left a dialog for the way
// out, or the downloads question was answered yes): the window's close asks nothing more of anyone.
bool CloseAlreadyDecided();

// Owns every download the engine started until its row is closed, and the one downloads window.
class DownloadManager {
 public:
  // Where a download is saved: given the folder the dialog opens in and the suggested name, the
  // chosen path, or nothing when the user cancelled.
  using DestinationAsker =
      std::function<std::optional<std::string>(const std::string& folder, const std::string& name)>;

  static DownloadManager& Instance();

  // Follows the downloads of the view's engine; once for each context.
  void Watch(WebKitWebContext* context);
  // Downloads `address` as a download of `view`'s, which the user asked for in the program's own
  // question (a download manager's link, links/app_links.h): it is asked, saved and shown as every
  // download is, and draws on none of the page's allowance.
  void StartUsersDownload(WebKitWebView* view, const std::string& address);
  // Replaces the desktop's save dialog, as benchmarks need; an empty asker puts the dialog back.
  void SetDestinationAsker(DestinationAsker asker) { asker_ = std::move(asker); }

  // How patient the program's own transfers are; tests shorten the users' values.
  void SetTimings(TransferTimings timings) { timings_ = std::move(timings); }
  const TransferTimings& Timings() const { return timings_; }

  // Downloads whose data is flowing, or will by itself (Download::Active): what a close asks about.
  std::size_t RunningCount() const;
  // Whether `parent` may close (DownloadsAllowClose); `ends_program` tells the window that ends the
  // program from the downloads window, whose close cancels the downloads and nothing more.
  bool AllowClose(wxWindow* parent, bool may_refuse, bool ends_program);
  // Whether the save dialog, or the question whether to cancel the running downloads, is up, and
  // whether that question is asked for the program's end (rather than the downloads window's close).
  bool Asking() const { return asking_ != nullptr; }
  bool QuestionOpen() const { return question_ != nullptr; }
  bool QuestionEndsProgram() const { return question_ends_program_; }
  // Whether a window's close is under way that drops every new download and asks nothing more: the
  // program's end, or the downloads window's close.
  bool Ending() const { return program_ending_ || downloads_window_closing_; }
  // Whether the program's end was chosen and is under way.
  bool ProgramEnding() const { return program_ending_; }
  // Whether a close waits for the engine to confirm that the downloads it cancelled have stopped.
  bool WaitingForCancels() const { return waiting_for_cancels_; }
  // Answers the question "yes".
  void AnswerQuestionYes();
  // The program is to end without a further question: the asks queued are dropped, and so is every
  // download from now on. Lasts until the window that ends the program is gone.
  void EndProgramWithoutAsking();
  // What CancelAll does with the program's own downloads.
  enum class OwnDownloads {
    kCancel,         // every one is cancelled
    kCancelRunning,  // those whose data flows are cancelled; paused and stopped ones stay, to be
                     // listed again by the next downloads window (the downloads window's close)
    kKeep,           // every one is stopped and kept with what has arrived, for the next start to
                     // list with Resume (the program's end)
  };
  // Ends the downloads not yet ended. The engine's are cancelled, with a wait of a few seconds at
  // most for the engine to report their ends, so that no temporary file is left behind; the
  // program's own as `own` says.
  void CancelAll(OwnDownloads own);
  // Lists the downloads an earlier run kept (download_record.h), once, with Resume.
  void RestoreKept(WebKitWebContext* context);
  // Where the next download's record goes; empty when the folder cannot be made (the download then
  // runs without one, and a restart does not list it).
  std::string NewRecordPath();
  DownloadsWindow* Window() const { return window_; }
  const std::vector<std::unique_ptr<Download>>& Downloads() const { return downloads_; }

  // For the downloads.
  void QueueAsk(Download& download);
  void Changed(Download& download);
  bool PartInUse(const std::string& part) const { return parts_.count(part) > 0; }
  void ClaimPart(const std::string& part) { parts_.insert(part); }
  void ReleasePart(const std::string& part) { parts_.erase(part); }

  // Closes the downloads window; the downloads that ended leave with their rows.
  void CloseWindow();
  void WindowDestroyed(DownloadsWindow* window);

 private:
  DownloadManager() = default;
  static void OnDownloadStarted(WebKitWebContext* context, WebKitDownload* download, DownloadManager* self);
  // Drops the asks queued, and from now on every new download.
  void DropAsks();
  void AskNext();
  void PostAskNext();
  // Refuses the download the engine is waiting on a destination for, from the main loop rather than
  // from inside the engine's signal.
  void DismissSoon(Download& download);
  void DismissRefused();
  // Whether the page of `view` may start a download now (common/page_allowance.h); decided as the
  // download starts, while its view is alive. None may without a view. The first refusal on a page
  // shows the notice.
  static bool PageMayDownload(WebKitWebView* view);
  // Keeps `closing` set until `window` is gone; `bound` remembers the window already followed.
  void ClosingUntilGone(wxWindow& window, bool& closing, wxWindow*& bound);
  // Drops the downloads that ended and have no row in the downloads window.
  void Prune();

  std::vector<std::unique_ptr<Download>> downloads_;
  std::deque<Download*> asks_;
  Download* asking_ = nullptr;
  bool ask_posted_ = false;
  std::vector<Download*> dismissals_;
  bool dismiss_posted_ = false;
  wxMessageDialog* question_ = nullptr;
  bool question_ends_program_ = false;
  bool program_ending_ = false;
  wxWindow* program_window_ = nullptr;
  bool downloads_window_closing_ = false;
  wxWindow* closing_downloads_window_ = nullptr;
  bool waiting_for_cancels_ = false;
  std::set<std::string> parts_;
  std::set<WebKitWebContext*> contexts_;
  // The downloads the user asked for, until the engine reports their start; while the engine is
  // asked for one, the view it is for.
  std::set<WebKitDownload*> users_downloads_;
  WebKitWebView* starting_users_download_ = nullptr;
  bool users_download_started_ = false;
  DestinationAsker asker_;
  TransferTimings timings_;
  bool restored_ = false;
  std::string records_folder_;
  bool records_folder_checked_ = false;
  DownloadsWindow* window_ = nullptr;
};

}  // namespace quorvel
