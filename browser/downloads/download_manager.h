#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/downloads/download.h"

typedef struct _WebKitDownload WebKitDownload;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
class wxWindow;

namespace quorvel {

class DownloadsWindow;

// Makes every answer the view cannot show a download, and every download of the view's engine (of
// each view sharing its context, the related views of windows it opens among them) follow the
// program's rules: asked first, shown while it runs, saved only whole. The answers a view turns into
// downloads are decided per view: call this once for each view, also for views the pane's pages open.
void PrepareViewForDownloads(WebKitWebView* view);

// Whether a window that ends the program may close. With downloads running, asks the user whether to
// cancel them, and "no" keeps it open; when it may close, every download still running is cancelled
// (its temporary file removed) and the downloads window goes. With `may_refuse` false nothing is
// asked.
bool DownloadsAllowClose(wxWindow* parent, bool may_refuse = true);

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
  // Replaces the desktop's save dialog, as benchmarks need; an empty asker puts the dialog back.
  void SetDestinationAsker(DestinationAsker asker) { asker_ = std::move(asker); }

  // Downloads whose data is flowing.
  std::size_t RunningCount() const;
  bool AllowClose(wxWindow* parent, bool may_refuse);
  // Cancels every download not yet ended and waits, a few seconds at most, for the engine to report
  // their ends, so that no temporary file is left behind.
  void CancelAll();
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
  void AskNext();
  // Drops the downloads that ended and have no row in the downloads window.
  void Prune();

  std::vector<std::unique_ptr<Download>> downloads_;
  std::deque<Download*> asks_;
  Download* asking_ = nullptr;
  bool ask_posted_ = false;
  std::set<std::string> parts_;
  std::set<WebKitWebContext*> contexts_;
  DestinationAsker asker_;
  DownloadsWindow* window_ = nullptr;
};

}  // namespace quorvel
