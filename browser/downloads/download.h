#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "browser/downloads/download_outcome.h"
#include "browser/downloads/download_progress.h"

typedef struct _WebKitDownload WebKitDownload;
typedef struct _GError GError;

namespace quorvel {

class DownloadManager;

// One download of the engine, from the moment its answer arrives to its end. It is written into a
// temporary file beside the destination the user chose, which takes the destination's place only
// once the whole answer is there; whatever way it ends otherwise, the temporary file goes and any
// earlier file of the destination's name stays as it was. Nothing downloaded is ever opened.
class Download {
 public:
  enum class State {
    kStarting,  // the engine has not yet had the answer's head
    kAsking,    // the user is asked where to save it
    kRunning,   // the data flows into the temporary file
    kEnded,     // see Outcome()
  };

  // `page_allowed`: whether its page was allowed to start it (common/page_allowance.h), decided as it
  // started; one that was not is dropped when it asks for a destination.
  Download(WebKitDownload* download, DownloadManager& manager, bool page_allowed);
  ~Download();
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // After the user chose the destination (UTF-8 path): takes the temporary file and lets the data flow.
  void Begin(const std::string& destination);
  // The user cancelled the save dialog: the engine stops and nothing was made.
  void Dismiss();
  // The user cancelled it while it runs.
  void Cancel();
  // Ends it as cancelled now, without waiting for the engine: the program is closing.
  void Abandon();

  State GetState() const { return state_; }
  bool PageAllowed() const { return page_allowed_; }
  // Whether the user chose a destination, so that it has a row.
  bool Shown() const { return shown_; }
  const std::string& Name() const { return name_; }
  const std::string& Destination() const { return destination_; }
  const std::string& PartPath() const { return part_; }
  std::uint64_t Received() const;
  std::optional<std::uint64_t> Total() const { return declared_length_; }
  // Seconds since the data began to flow.
  double Elapsed() const;
  const std::optional<DownloadOutcome>& Outcome() const { return outcome_; }

 private:
  static int OnDecideDestination(WebKitDownload* download, char* suggested, Download* self);
  static void OnFailed(WebKitDownload* download, GError* error, Download* self);
  static void OnFinished(WebKitDownload* download, Download* self);

  void ReadResponse();
  // How a download ends once its engine reported its end; puts a whole file in its place.
  DownloadOutcome Conclude();
  void End(DownloadOutcome outcome);
  void ReleaseEngineDownload();

  WebKitDownload* download_;
  DownloadManager& manager_;
  bool page_allowed_;
  State state_ = State::kStarting;
  bool shown_ = false;
  bool cancel_requested_ = false;
  std::string name_;
  std::string destination_;
  std::string part_;
  std::optional<std::uint64_t> declared_length_;
  std::string content_encoding_;
  std::uint64_t final_received_ = 0;
  std::int64_t started_us_ = 0;
  std::optional<DownloadOutcome> failure_;
  std::optional<DownloadOutcome> outcome_;
};

}  // namespace quorvel
