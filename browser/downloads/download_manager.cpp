#include "browser/downloads/download_manager.h"

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "browser/common/main_context_wait.h"
#include "browser/common/modal_dialogs.h"
#include "browser/common/view_allowance.h"
#include "browser/downloads/blocked_downloads_notice.h"
#include "browser/downloads/close_request.h"
#include "browser/downloads/download_dialog.h"
#include "browser/downloads/download_name.h"
#include "browser/downloads/download_policy.h"
#include "browser/downloads/download_record.h"
#include "browser/downloads/downloads_window.h"

namespace quorvel {
namespace {

// How long closing waits for the engine to confirm that cancelled downloads have stopped.
constexpr guint kCancelWaitMs = 5000;
// How often a close that dismissed the dialogs looks whether they are gone.
constexpr guint kDialogsGoneCheckMs = 50;

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (!SaveResponseAsDownload(disposition ? HeaderBytes(disposition) : std::string(),
                              webkit_response_policy_decision_is_mime_type_supported(response_decision),
                              static_cast<int>(webkit_uri_response_get_status_code(response)))) {
    return FALSE;  // the engine's own decision: show it
  }
  webkit_policy_decision_download(decision);
  return TRUE;
}

wxWindow* DialogParent() {
  if (wxWindow* active = wxGetActiveWindow()) return wxGetTopLevelParent(active);
  return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Whether the code that waited in the dismissed dialogs, or for cancelled downloads, has returned to
// the main loop: closing the window while a dialog's own loop or that wait still runs would delete the
// window under that code, or start a second wait inside the first.
bool BackInMainLoop() { return InMainLoopOnly() && !DownloadManager::Instance().WaitingForCancels(); }

// Closes the window once the dialogs dismissed for its close are gone. A dialog that comes up
// meanwhile (GTK's question over the save dialog) is dismissed as well.
void CloseOnceDialogsAreGone(wxWindow& window) {
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kDialogsGoneCheckMs,
      [](gpointer data) -> gboolean {
        const wxWeakRef<wxWindow>& window = *static_cast<wxWeakRef<wxWindow>*>(data);
        if (!window || window->IsBeingDeleted()) return G_SOURCE_REMOVE;
        if (!BackInMainLoop()) {
          DismissModalDialogs();
          return G_SOURCE_CONTINUE;
        }
        window->Close();
        // Closed from a timer rather than from one of its events, the window is deleted when the
        // toolkit is next idle, which nothing else may bring about.
        wxWakeUpIdle();
        return G_SOURCE_REMOVE;
      },
      new wxWeakRef<wxWindow>(&window),
      [](gpointer data) { delete static_cast<wxWeakRef<wxWindow>*>(data); });
}

OpenDialog DialogOnScreen(const DownloadManager& manager) {
  if (manager.QuestionOpen())
    return manager.QuestionEndsProgram() ? OpenDialog::kDownloadsQuestion
                                         : OpenDialog::kDownloadsWindowQuestion;
  if (manager.Asking()) return OpenDialog::kSaveDialog;
  return ModalDialogOpen() ? OpenDialog::kOther : OpenDialog::kNone;
}

Closing WhatIsClosing(const DownloadManager& manager) {
  if (manager.ProgramEnding()) return Closing::kProgram;
  return manager.Ending() ? Closing::kDownloadsWindow : Closing::kNothing;
}

}  // namespace

void PrepareViewForDownloads(WebKitWebView* view) {
  // The toolkit's own policy handler is gone from the pane's view (windows/new_window.cpp); this one decides
  // answers and leaves navigations and new windows to the engine.
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
  DownloadManager::Instance().Watch(webkit_web_view_get_context(view));
}

bool DownloadsAllowClose(wxWindow* parent, bool may_refuse) {
  return DownloadManager::Instance().AllowClose(parent, may_refuse, /*ends_program=*/true);
}

bool TakeCloseRequest(wxWindow& window) {
  DownloadManager& manager = DownloadManager::Instance();
  switch (DecideCloseRequest(DialogOnScreen(manager), WhatIsClosing(manager))) {
    case CloseStep::kCloseAsUsual:
      return false;
    case CloseStep::kAnswerQuestionYes:
      manager.AnswerQuestionYes();
      return true;
    case CloseStep::kDismissAndClose:
      manager.EndProgramWithoutAsking();
      DismissModalDialogs();
      CloseOnceDialogsAreGone(window);
      return true;
    case CloseStep::kNothing:
      return true;
  }
  return false;
}

bool CloseAlreadyDecided() { return DownloadManager::Instance().ProgramEnding(); }

DownloadManager& DownloadManager::Instance() {
  // Lives as long as the process: the engine may report on downloads until the very end.
  static DownloadManager* const manager = new DownloadManager();
  return *manager;
}

void DownloadManager::Watch(WebKitWebContext* context) {
  if (!contexts_.insert(context).second) return;
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), this);
  RestoreKept(context);
}

std::string DownloadManager::NewRecordPath() {
  if (!records_folder_checked_) {
    records_folder_checked_ = true;
    records_folder_ = DownloadRecordsFolder(CurrentUserFolders());
    if (!records_folder_.empty()) {
      if (const int error = MakePrivateFolder(records_folder_); error != 0) {
        std::fprintf(stderr,
                     "quorvel-search: cannot keep downloads in %s (%s); a restart will not list them\n",
                     records_folder_.c_str(), std::strerror(error));
        records_folder_.clear();
      }
    }
  }
  return records_folder_.empty() ? std::string() : quorvel::NewRecordPath(records_folder_);
}

void DownloadManager::RestoreKept(WebKitWebContext* context) {
  if (restored_) return;
  restored_ = true;
  NewRecordPath();
  if (records_folder_.empty()) return;
  for (auto& [path, record] : LoadRecordFiles(records_folder_)) {
    // Another copy of the program, started before this one, drives it.
    PartFileLock lock(record.part);
    if (lock.HeldByAnother()) continue;
    ClaimPart(record.part);
    downloads_.push_back(
        std::make_unique<Download>(std::move(record), std::move(lock), path, context, *this));
    Changed(*downloads_.back());
  }
}

void DownloadManager::StartUsersDownload(WebKitWebView* view, const std::string& address) {
  // The engine may report the start before it returns the download, or after.
  starting_users_download_ = view;
  users_download_started_ = false;
  WebKitDownload* download = webkit_web_view_download_uri(view, address.c_str());
  starting_users_download_ = nullptr;
  if (!download) return;
  if (users_download_started_)
    g_object_unref(download);
  else
    users_downloads_.insert(download);
}

void DownloadManager::OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, DownloadManager* self) {
  self->Prune();
  WebKitWebView* view = webkit_download_get_web_view(download);
  // The engine forgets the download's view when the view goes, which may be long before the answer
  // arrives: the page's allowance is taken now, while the view is there. What the user asked for in
  // the program's question needs none.
  bool users = false;
  if (self->starting_users_download_ && self->starting_users_download_ == view) {
    users = true;
    self->users_download_started_ = true;
  }
  if (const auto found = self->users_downloads_.find(download); found != self->users_downloads_.end()) {
    users = true;
    self->users_downloads_.erase(found);
    g_object_unref(download);
  }
  const bool allowed = users || PageMayDownload(view);
  const char* agent = view ? webkit_settings_get_user_agent(webkit_web_view_get_settings(view)) : nullptr;
  // The link the user followed was on the page the view shows.
  const char* page = users && view ? webkit_web_view_get_uri(view) : nullptr;
  self->downloads_.push_back(
      std::make_unique<Download>(download, *self, allowed, agent ? agent : "", page ? page : ""));
}

std::size_t DownloadManager::RunningCount() const {
  return static_cast<std::size_t>(std::count_if(downloads_.begin(), downloads_.end(),
                                                [](const auto& download) { return download->Active(); }));
}

void DownloadManager::QueueAsk(Download& download) {
  if (Ending() || !download.PageAllowed()) return DismissSoon(download);
  asks_.push_back(&download);
  // One dialog at a time: the one up asks for the queued ones once it is answered.
  if (!asking_) PostAskNext();
}

bool DownloadManager::PageMayDownload(WebKitWebView* view) {
  const PageAllowance::DownloadVerdict verdict = DecideDownloadStart(AllowanceOf(view), AllowanceClockMs());
  if (verdict.report) ShowBlockedDownloadsNotice(view);
  return verdict.allowed;
}

void DownloadManager::PostAskNext() {
  // Asked from the main loop, not from inside the engine's signal.
  if (ask_posted_) return;
  ask_posted_ = true;
  g_idle_add(
      [](gpointer manager) -> gboolean {
        static_cast<DownloadManager*>(manager)->AskNext();
        return G_SOURCE_REMOVE;
      },
      this);
}

void DownloadManager::DismissSoon(Download& download) {
  dismissals_.push_back(&download);
  if (dismiss_posted_) return;
  dismiss_posted_ = true;
  g_idle_add(
      [](gpointer manager) -> gboolean {
        static_cast<DownloadManager*>(manager)->DismissRefused();
        return G_SOURCE_REMOVE;
      },
      this);
}

void DownloadManager::DismissRefused() {
  dismiss_posted_ = false;
  for (Download* download : std::exchange(dismissals_, {})) download->Dismiss();
}

void DownloadManager::AskNext() {
  ask_posted_ = false;
  // The question whether to cancel the running downloads has the user's attention first: the asks
  // wait for its answer (and are dropped if it is "yes").
  while (!asks_.empty() && !asking_ && !question_ && !Ending()) {
    Download& download = *asks_.front();
    asks_.pop_front();
    if (download.GetState() != Download::State::kAsking) continue;
    asking_ = &download;
    const std::string folder = DownloadFolder();
    const std::optional<std::string> destination =
        asker_ ? asker_(folder, download.Name())
               : AskSaveDestination(DialogParent(), folder, download.Name());
    asking_ = nullptr;
    if (destination) {
      // The dialog asked before a file of that name is replaced: one there now is the user's choice.
      struct stat info {};
      download.Begin(*destination, ::lstat(destination->c_str(), &info) == 0);
    } else {
      download.Dismiss();
    }
  }
}

void DownloadManager::Changed(Download& download) {
  if (!download.Shown()) return;
  if (!window_) {
    window_ = new DownloadsWindow(*this);
    // A new window lists the unfinished downloads the last one had, before this one.
    for (const auto& kept : downloads_) {
      if (kept.get() != &download && kept->Shown() && kept->GetState() == Download::State::kRunning)
        window_->ShowDownload(*kept);
    }
  }
  window_->ShowDownload(download);
}

bool DownloadManager::AllowClose(wxWindow* parent, bool may_refuse, bool ends_program) {
  // A program already ending (a close request left a dialog for the way out) asks nothing more.
  if (const std::size_t running = RunningCount(); running > 0 && may_refuse && !Ending()) {
    // The singular names no count, so the count is put in place rather than formatted. Closing the
    // program keeps what has arrived; closing the downloads window cancels.
    wxString question =
        ends_program
            ? wxPLURAL("A download is still running. Stop it? It can be resumed at the next start.",
                       "%zu downloads are still running. Stop them? They can be resumed at the next start.",
                       running)
            : wxPLURAL("A download is still running. Cancel it?",
                       "%zu downloads are still running. Cancel them?", running);
    question.Replace("%zu", wxString::Format("%zu", running));
    wxMessageDialog dialog(parent, question, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                           wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    // The answers in the question's language, whichever language the toolkit would pick for its own.
    // TRANSLATORS: the answers keep their access keys (Alt+Y, Alt+N) in every language.
    dialog.SetYesNoLabels(_("&Yes"), _("&No"));
    question_ = &dialog;
    question_ends_program_ = ends_program;
    const int answer = dialog.ShowModal();
    question_ = nullptr;
    // A close request for the program meanwhile (TakeCloseRequest) dismissed the question: the
    // downloads go whatever it answered.
    if (answer != wxID_YES && !Ending()) {
      if (!asks_.empty()) PostAskNext();
      return false;
    }
  }
  bool& closing = ends_program ? program_ending_ : downloads_window_closing_;
  closing = true;
  DropAsks();
  // The downloads window's close cancels what runs, unless the program's end came over its question:
  // leaving is no answer to it, and the program's end keeps what has arrived.
  CancelAll(ends_program || program_ending_ ? OwnDownloads::kKeep : OwnDownloads::kCancelRunning);
  CloseWindow();
  // Pages go on until their window is gone; without a window nothing is left to wait for.
  if (parent) {
    ClosingUntilGone(*parent, closing, ends_program ? program_window_ : closing_downloads_window_);
  } else {
    closing = false;
  }
  return true;
}

void DownloadManager::AnswerQuestionYes() {
  if (question_ && question_->GetHandle())
    gtk_dialog_response(GTK_DIALOG(question_->GetHandle()), GTK_RESPONSE_YES);
}

void DownloadManager::EndProgramWithoutAsking() {
  program_ending_ = true;
  DropAsks();
}

void DownloadManager::DropAsks() {
  for (Download* download : std::exchange(asks_, {})) DismissSoon(*download);
}

void DownloadManager::ClosingUntilGone(wxWindow& window, bool& closing, wxWindow*& bound) {
  if (&window == bound) return;
  bound = &window;
  window.Bind(wxEVT_DESTROY, [&closing, &bound, &window](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() != &window || bound != &window) return;
    closing = false;
    bound = nullptr;
  });
}

void DownloadManager::CancelAll(OwnDownloads own) {
  std::vector<Download*> cancelled;
  for (const auto& download : downloads_) {
    switch (download->GetState()) {
      case Download::State::kRunning:
        if (download->OwnTransfer()) {
          // The program's own end nothing waits for.
          if (own == OwnDownloads::kKeep) {
            download->Abandon();
          } else if (own == OwnDownloads::kCancel || download->Active()) {
            download->Cancel();
          }
          break;
        }
        download->Cancel();
        cancelled.push_back(download.get());
        break;
      case Download::State::kStarting:
      case Download::State::kAsking:
        download->Dismiss();
        break;
      case Download::State::kEnded:
        break;
    }
  }
  const bool waiting_before = std::exchange(waiting_for_cancels_, true);
  RunMainContextUntil(
      [&] {
        return std::all_of(cancelled.begin(), cancelled.end(), [](Download* download) {
          return download->GetState() == Download::State::kEnded;
        });
      },
      kCancelWaitMs);
  waiting_for_cancels_ = waiting_before;
  // An engine that did not answer in time: its temporary file goes all the same.
  for (Download* download : cancelled) {
    if (download->GetState() != Download::State::kEnded) download->Dismiss();
  }
}

void DownloadManager::CloseWindow() {
  // Destroyed when the toolkit is next idle; from now on a new download gets a new window.
  if (DownloadsWindow* window = std::exchange(window_, nullptr)) window->Destroy();
}

void DownloadManager::WindowDestroyed(DownloadsWindow* window) {
  if (window_ == window) window_ = nullptr;
  Prune();
}

void DownloadManager::Prune() {
  std::erase_if(downloads_, [&](const std::unique_ptr<Download>& download) {
    const bool queued =
        std::find(asks_.begin(), asks_.end(), download.get()) != asks_.end() ||
        std::find(dismissals_.begin(), dismissals_.end(), download.get()) != dismissals_.end();
    const bool has_row = window_ && window_->HasRow(*download);
    return download->GetState() == Download::State::kEnded && !has_row && !queued &&
           asking_ != download.get();
  });
}

}  // namespace quorvel
