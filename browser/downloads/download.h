#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browser/downloads/download_outcome.h"
#include "browser/downloads/download_progress.h"
#include "browser/downloads/download_record.h"
#include "browser/downloads/row_text.h"
#include "browser/downloads/transfer.h"

typedef struct _WebKitDownload WebKitDownload;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _GError GError;

namespace quorvel {

class DownloadManager;

// One download, from the moment the engine has its answer to its end. Once the user chose where to
// save it, the program fetches the file itself (transfer.h): it can resume after a cut, a pause or a
// restart, from the temporary file beside the destination, which takes the destination's place only
// once whole. A download the program cannot repeat (a form's POST, or an answer that differs when asked
// again) stays the engine's, as all-or-nothing as the engine is, and its row says that it cannot be
// resumed. Whatever way it ends other than saved, its temporary file goes and any earlier file of the
// destination's name stays as it was. Nothing downloaded is ever opened.
class Download {
 public:
  enum class State {
    kStarting,  // the engine has not yet had the answer's head
    kAsking,    // the user is asked where to save it
    kRunning,   // it has a row and has not ended: running, paused, waiting or stopped
    kEnded,     // see Outcome()
  };

  // `page_allowed`: whether its page was allowed to start it (common/page_allowance.h), decided as it
  // started; one that was not is dropped when it asks for a destination. `user_agent`: its view's.
  // `referring_page`: the page the user asked for it from, when the engine's request names none (a
  // download the program starts for a link of the page's sends no Referer of its own).
  Download(WebKitDownload* download, DownloadManager& manager, bool page_allowed, std::string user_agent,
           std::string referring_page = {});
  // One the program kept from an earlier run, listed with Resume, whose temporary file `lock` holds; its
  // requests use `context`'s cookies.
  Download(DownloadRecord record, PartFileLock lock, std::string record_path, WebKitWebContext* context,
           DownloadManager& manager);
  ~Download();
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // After the user chose the destination (UTF-8 path), and whether a file of that name is there to be
  // replaced: takes the temporary file and starts the transfer.
  void Begin(const std::string& destination, bool replace);
  // The user cancelled the save dialog: the engine stops and nothing was made.
  void Dismiss();
  // The user cancelled it: it ends and its temporary file goes.
  void Cancel();
  void Pause();
  void Resume();
  // The program is closing: the engine's own downloads end cancelled now; the program's own stop and
  // are kept, with what has arrived, for the next start.
  void Abandon();

  State GetState() const { return state_; }
  bool PageAllowed() const { return page_allowed_; }
  // Whether the user chose a destination, so that it has a row.
  bool Shown() const { return shown_; }
  const std::string& Name() const { return name_; }
  // The address it comes from, once its answer was read (or from its record).
  const std::string& Url() const { return url_; }
  const std::string& Destination() const { return destination_; }
  const std::string& PartPath() const { return part_; }
  std::uint64_t Received() const;
  std::optional<std::uint64_t> Total() const;
  // Seconds since this object began, for the rate's samples.
  double Elapsed() const;
  const std::optional<DownloadOutcome>& Outcome() const { return outcome_; }
  // Whether data flows or will by itself: what closing the program asks about.
  bool Active() const;
  bool CanPause() const;
  bool CanResume() const;
  // Whether the program fetches it (and can resume it), rather than the engine.
  bool OwnTransfer() const { return transfer_ && !engine_transfer_; }
  // What its row says while it has not ended.
  RowFacts Facts(std::optional<double> bytes_per_second) const;

 private:
  static int OnDecideDestination(WebKitDownload* download, char* suggested, Download* self);
  static void OnFailed(WebKitDownload* download, GError* error, Download* self);
  static void OnFinished(WebKitDownload* download, Download* self);

  void ReadResponse();
  // The engine's download goes on with the temporary file as its destination.
  void LetEngineTransfer();
  void OnTransferChanged();
  // How an engine's download ends once its engine reported its end; puts a whole file in its place.
  DownloadOutcome Conclude();
  void End(DownloadOutcome outcome);
  void ReleaseEngineDownload();
  void DropEngineDownload();

  WebKitDownload* download_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  DownloadManager& manager_;
  bool page_allowed_ = true;
  std::string user_agent_;
  State state_ = State::kStarting;
  bool shown_ = false;
  bool cancel_requested_ = false;
  std::string name_;
  std::string destination_;
  bool replace_ = false;  // the user chose to replace a file of the destination's name
  std::string part_;
  // What the engine's answer and request were, which the program's first request must repeat.
  std::string url_;
  std::string method_;
  std::string referrer_;
  EngineAnswer engine_answer_;
  std::uint64_t final_received_ = 0;
  std::int64_t started_us_ = 0;
  std::unique_ptr<Transfer> transfer_;
  bool engine_transfer_ = false;  // the engine fetches it after all
  DownloadProblem not_resumable_;
  std::optional<DownloadOutcome> failure_;
  std::optional<DownloadOutcome> outcome_;
};

}  // namespace quorvel
