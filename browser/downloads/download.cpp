/*
 * Carries one download from the engine's answer to its outcome, fetched either by the engine or by
 * the program's own Transfer. The engine's "decide-destination" signal reads the answer and queues
 * the question to the user; Begin then takes a temporary file and picks the fetcher. While the
 * Transfer waits for its first answer the engine's download is kept as a fallback, and it is
 * dropped once the Transfer moves on. OwnTransfer() tells which side is in charge, and nearly
 * every method branches on it. Both paths finish in End, which settles the outcome, the temporary
 * file and the manager's view of it.
 */
#include "browser/downloads/download.h"

#include <webkit2/webkit2.h>

#include <cstring>

#include "browser/common/ascii_text.h"
#include "browser/downloads/download_files.h"
#include "browser/downloads/download_manager.h"
#include "browser/downloads/download_name.h"
#include "browser/downloads/engine_request.h"

namespace quorvel {
namespace {

// A missing header and an empty one both come back as an empty string, and null headers are
// accepted.
std::string HeaderOf(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? HeaderBytes(value) : std::string();
}

// Only a request the engine made without a body can be made again: a form's POST cannot.
bool Repeatable(const std::string& method, const std::string& url) {
  const std::string scheme = AsciiLower(url.substr(0, url.find(':')));
  return (method.empty() || method == "GET") && (scheme == "http" || scheme == "https");
}

}  // namespace

// Takes a reference of its own on the engine's download, which ReleaseEngineDownload gives back.
Download::Download(WebKitDownload* download, DownloadManager& manager, bool page_allowed,
                   std::string user_agent, std::string referring_page)
    : download_(WEBKIT_DOWNLOAD(g_object_ref(download))),
      manager_(manager),
      page_allowed_(page_allowed),
      user_agent_(std::move(user_agent)),
      referrer_(std::move(referring_page)),
      started_us_(g_get_monotonic_time()) {
  // The handlers hold a bare pointer to this object, so they must be disconnected before it goes;
  // ReleaseEngineDownload finds them by that pointer.
  g_signal_connect(download_, "decide-destination", G_CALLBACK(OnDecideDestination), this);
  g_signal_connect(download_, "failed", G_CALLBACK(OnFailed), this);
  g_signal_connect(download_, "finished", G_CALLBACK(OnFinished), this);
}

// There is no engine download here: download_ stays null, OwnTransfer() is true from the start,
// and the hook for leaving the download to the engine is empty. The transfer is only built, not
// started.
Download::Download(DownloadRecord record, PartFileLock lock, std::string record_path,
                   WebKitWebContext* context, DownloadManager& manager)
    : manager_(manager), state_(State::kRunning), shown_(true), started_us_(g_get_monotonic_time()) {
  name_ = record.name;
  destination_ = record.destination;
  part_ = record.part;
  url_ = record.url;
  // The machine, the request source and the copied fields all read the record, so they come before
  // it is moved into the transfer.
  TransferMachine machine(record, manager.Timings());
  RequestSource source = EngineRequestSource(context, record.user_agent, record.referrer);
  transfer_ = std::make_unique<Transfer>(std::move(machine), std::move(record), std::move(lock),
                                         std::move(record_path), std::move(source),
                                         Transfer::Hooks{[this] { OnTransferChanged(); }, {}});
}

// Cancels an engine download that has not ended while the reference is still held, then lets go of
// it. The temporary file is removed only when the engine was writing it; one belonging to the
// program's own transfer is not touched here.
Download::~Download() {
  if (download_ && state_ != State::kEnded) webkit_download_cancel(download_);
  ReleaseEngineDownload();
  if (!part_.empty() && state_ != State::kEnded && !OwnTransfer()) RemovePartFiles(part_);
}

void Download::ReleaseEngineDownload() {
  if (!download_) return;
  // The program's own transfer, if its first answer was not yet accepted, can no longer leave the
  // download to the engine.
  if (transfer_ && !engine_transfer_) transfer_->EngineGone();
  g_signal_handlers_disconnect_matched(download_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  // Read before the reference is given up, so that Received() still has a figure once download_ is
  // null.
  final_received_ = webkit_download_get_received_data_length(download_);
  g_object_unref(download_);
  download_ = nullptr;
}

void Download::DropEngineDownload() {
  if (!download_) return;
  // Its answer was only the engine's judgement that this is a download: the program fetches it itself.
  g_signal_handlers_disconnect_matched(download_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  // The handlers are already off, so the engine's reports of this cancel do not reach OnFailed or
  // OnFinished and cannot end the download.
  webkit_download_cancel(download_);
  ReleaseEngineDownload();
}

std::uint64_t Download::Received() const {
  if (OwnTransfer()) return transfer_->Received();
  return download_ ? webkit_download_get_received_data_length(download_) : final_received_;
}

std::optional<std::uint64_t> Download::Total() const {
  if (OwnTransfer()) return transfer_->Machine().Total();
  return engine_answer_.length;
}

double Download::Elapsed() const { return static_cast<double>(g_get_monotonic_time() - started_us_) / 1e6; }

bool Download::Active() const {
  if (state_ != State::kRunning) return false;
  // Abandon leaves the state at kRunning, so a kept transfer counts as inactive only through
  // Suspended().
  return !OwnTransfer() || (transfer_->Machine().Active() && !transfer_->Suspended());
}

bool Download::CanPause() const {
  return state_ == State::kRunning && OwnTransfer() && transfer_->Machine().CanPause();
}

bool Download::CanResume() const {
  return state_ == State::kRunning && OwnTransfer() && transfer_->Machine().CanResume();
}

RowFacts Download::Facts(std::optional<double> bytes_per_second) const {
  using Phase = RowFacts::Phase;
  RowFacts facts;
  facts.received = Received();
  facts.total = Total();
  facts.bytes_per_second = bytes_per_second;
  // Without a transfer of the program's own there is no machine to ask; the row gets the reason it
  // cannot be resumed instead.
  if (!OwnTransfer()) {
    facts.phase = Phase::kEngineRunning;
    facts.problem = not_resumable_;
    return facts;
  }
  const TransferMachine& machine = transfer_->Machine();
  facts.problem = machine.Problem();
  switch (machine.State()) {
    case TransferState::kQueued:
    case TransferState::kConnecting:
      facts.phase = Phase::kConnecting;
      break;
    case TransferState::kPaused:
      facts.phase = Phase::kPaused;
      break;
    case TransferState::kWaitingToRetry:
      facts.phase = Phase::kWaiting;
      facts.seconds_to_retry = transfer_->SecondsToRetry();
      break;
    case TransferState::kStopped:
      facts.phase = Phase::kStopped;
      break;
    // Every state not named above is shown as running, and only here is a fresh start from the
    // first byte passed on.
    default:
      facts.phase = Phase::kRunning;
      facts.started_over = machine.StartedOver();
      break;
  }
  return facts;
}

// The answer is read before the ask is queued, so the name and address are filled in by the time
// the manager sees this download.
int Download::OnDecideDestination(WebKitDownload*, char*, Download* self) {
  // The engine's own suggestion does not read raw GBK names: the name comes from the header itself.
  self->ReadResponse();
  self->state_ = State::kAsking;
  self->manager_.QueueAsk(*self);
  // The destination is set once the user has answered; until then the engine holds the data back.
  return TRUE;
}

void Download::ReadResponse() {
  WebKitURIResponse* response = webkit_download_get_response(download_);
  WebKitURIRequest* request = webkit_download_get_request(download_);
  const char* uri = response ? webkit_uri_response_get_uri(response) : nullptr;
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  const std::string disposition = HeaderOf(headers, "Content-Disposition");
  engine_answer_.status = response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
  // Without a Content-Length, as in a chunked answer, the length stays unset, which means unknown;
  // storing 0 would claim an empty file.
  if (headers && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
    engine_answer_.length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
  }
  engine_answer_.content_type = HeaderOf(headers, "Content-Type");
  engine_answer_.content_encoding = HeaderOf(headers, "Content-Encoding");
  if (!uri && request) uri = webkit_uri_request_get_uri(request);
  url_ = uri ? uri : "";
  name_ = SuggestedDownloadName(disposition, url_);
  if (request) {
    if (const char* method = webkit_uri_request_get_http_method(request)) method_ = method;
    // A Referer the engine really sent replaces the referring page given to the constructor; an
    // empty one leaves that page in place.
    if (std::string sent = HeaderOf(webkit_uri_request_get_http_headers(request), "Referer"); !sent.empty())
      referrer_ = std::move(sent);
  }
  // A download may have no view; its later requests then use the default context.
  context_ = webkit_download_get_web_view(download_)
                 ? webkit_web_view_get_context(webkit_download_get_web_view(download_))
                 : webkit_web_context_get_default();
}

// Records the choice first, so that even a download that has already failed gets a row with its
// destination. It then reserves the temporary file and either lets the engine go on or starts the
// program's own transfer.
void Download::Begin(const std::string& destination, bool replace) {
  shown_ = true;
  destination_ = destination;
  replace_ = replace;
  if (state_ == State::kEnded) {  // it failed while the user was asked
    manager_.Changed(*this);
    return;
  }
  const PartFile part =
      ReservePartFile(destination, [this](const std::string& path) { return manager_.PartInUse(path); });
  // part_ is still empty here, so End neither removes nor releases a file.
  if (part.error != 0) {
    webkit_download_cancel(download_);
    End({DownloadOutcome::Kind::kCannotCreate, FolderOf(destination), std::strerror(part.error)});
    return;
  }
  part_ = part.path;
  // Pairs with ReleasePart in End; until then PartInUse can steer other reservations away from
  // this name.
  manager_.ClaimPart(part_);
  state_ = State::kRunning;
  // The clock restarts, so time spent in the save dialog does not count in Elapsed().
  started_us_ = g_get_monotonic_time();
  // A POST, or a GET of a "blob:" address, takes this branch: transfer_ stays null and the engine
  // keeps the download to its end.
  if (!Repeatable(method_, url_)) {
    not_resumable_ = {DownloadProblem::Kind::kNotRepeatable, method_};
    LetEngineTransfer();
    manager_.Changed(*this);
    return;
  }
  // Holds what the constructor for a kept download copies its own fields and request settings
  // from.
  DownloadRecord record;
  record.url = url_;
  record.referrer = referrer_;
  record.user_agent = user_agent_;
  record.name = name_;
  record.destination = destination_;
  record.part = part_;
  record.replace = replace;
  // The engine holds its answer back meanwhile: the program's first request must be answered the same.
  transfer_ = std::make_unique<Transfer>(TransferMachine(url_, manager_.Timings(), engine_answer_),
                                         std::move(record), PartFileLock(part_), manager_.NewRecordPath(),
                                         EngineRequestSource(context_, user_agent_, referrer_),
                                         Transfer::Hooks{[this] { OnTransferChanged(); },
                                                         [this] {
                                                           // The machine's reason is copied because Facts()
                                                           // reads not_resumable_, not the machine, once the
                                                           // engine is in charge.
                                                           not_resumable_ = transfer_->Machine().Problem();
                                                           LetEngineTransfer();
                                                         }});
  // Started only after transfer_ is assigned, because both hooks read through it.
  transfer_->Start();
}

void Download::LetEngineTransfer() {
  // The engine's download is there: the transfer is told when it goes (EngineGone), and leaves
  // nothing to the engine after that.
  engine_transfer_ = true;
  // The engine is given a file URI rather than a path; the string belongs to this function and is
  // freed below.
  char* uri = g_filename_to_uri(part_.c_str(), nullptr, nullptr);
  // Only the temporary file, which is the download's own, may be written over.
  webkit_download_set_allow_overwrite(download_, TRUE);
  webkit_download_set_destination(download_, uri);
  g_free(uri);
}

// Turns the transfer's reports into this download's state; they are ignored once the engine has
// taken over or the download has ended.
void Download::OnTransferChanged() {
  if (engine_transfer_ || state_ == State::kEnded) return;
  const TransferState state = transfer_->Machine().State();
  // Past queued and connecting, the engine's held answer is no longer needed as a fallback. Later
  // reports find download_ null, so the call does nothing.
  if (state != TransferState::kQueued && state != TransferState::kConnecting) DropEngineDownload();
  switch (state) {
    case TransferState::kDone:
      End({DownloadOutcome::Kind::kSaved, transfer_->SavedPath()});
      return;
    case TransferState::kCancelled:
      End({DownloadOutcome::Kind::kCancelled});
      return;
    default:
      manager_.Changed(*this);
  }
}

// Ends at once without waiting for the engine; its later "finished" signal finds the state ended
// and only releases the reference.
void Download::Dismiss() {
  if (state_ == State::kEnded) return;
  if (download_) webkit_download_cancel(download_);
  End({DownloadOutcome::Kind::kCancelled});
}

void Download::Pause() {
  if (CanPause()) transfer_->Pause();
}

void Download::Resume() {
  if (CanResume()) transfer_->Resume();
}

void Download::Cancel() {
  if (state_ != State::kRunning || cancel_requested_) return;
  if (OwnTransfer()) {
    DropEngineDownload();
    // Nothing is ended here: End runs when the transfer reports kCancelled to OnTransferChanged.
    transfer_->Cancel();
    return;
  }
  // Blocks a second cancel, and makes Conclude report a cancel even if the engine finished the
  // file in the meantime.
  cancel_requested_ = true;
  // The engine answers with "failed" and "finished"; the temporary file goes then.
  webkit_download_cancel(download_);
}

void Download::Abandon() {
  if (state_ == State::kEnded) return;
  if (state_ == State::kRunning && OwnTransfer()) {
    // Kept for the next start, with what has arrived.
    DropEngineDownload();
    // The state stays kRunning and End is not called, since End would remove the temporary file
    // that the next start needs.
    transfer_->Suspend();
    return;
  }
  if (download_) webkit_download_cancel(download_);
  End({DownloadOutcome::Kind::kCancelled});
}

// Only notes the reason; "finished" follows a failure, and Conclude uses the note then.
void Download::OnFailed(WebKitDownload*, GError* error, Download* self) {
  using Kind = DownloadOutcome::Kind;
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    self->failure_ = DownloadOutcome{Kind::kCancelled};
  } else if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION)) {
    self->failure_ = DownloadOutcome{Kind::kWriteFailed, "", error->message};
  } else {
    self->failure_ = DownloadOutcome{Kind::kNetworkFailed, "", error->message};
  }
}

void Download::OnFinished(WebKitDownload*, Download* self) {
  // The program's own transfer, waiting for its first answer, goes on without the engine's.
  if (self->transfer_ && !self->engine_transfer_) {
    self->ReleaseEngineDownload();
    return;
  }
  // A download already ended by Dismiss or Abandon keeps its outcome. self is used again after
  // End, so the manager's Changed must not destroy this object on the spot.
  if (self->state_ != State::kEnded) self->End(self->Conclude());
  // The engine's last word on this download.
  self->ReleaseEngineDownload();
}

DownloadOutcome Download::Conclude() {
  using Kind = DownloadOutcome::Kind;
  // The engine ended before a destination was settled, so there is no temporary file to look at.
  if (state_ != State::kRunning) return failure_ ? *failure_ : DownloadOutcome{Kind::kNetworkFailed};
  if (cancel_requested_) return {Kind::kCancelled};
  if (failure_) return *failure_;
  const std::optional<std::uint64_t> size = RegularFileSize(part_);
  if (!size) return {Kind::kWriteFailed, "", "the temporary file " + part_ + " is gone"};
  // The size on disk decides, not the engine's count: a file of 600 bytes judged short of a stated
  // 1000 yields kCutShort carrying both numbers.
  if (!ArrivedWhole(engine_answer_.length, engine_answer_.content_encoding, *size)) {
    return {Kind::kCutShort, "", "", *size, engine_answer_.length};
  }
  // If placing fails, the outcome's kept path is set to part_, which is what stops End from
  // removing the file.
  const PlacedFile placed = PlaceWholeFile(part_, destination_, replace_);
  // The engine's download cannot be asked for again: the whole file stays where it is.
  if (placed.error != 0) return {Kind::kCannotPlace, placed.path, std::strerror(placed.error), 0, {}, part_};
  return {Kind::kSaved, placed.path};
}

void Download::End(DownloadOutcome outcome) {
  // Worked out before the outcome is moved from.
  const bool keep_part = outcome.kind == DownloadOutcome::Kind::kSaved || !outcome.kept.empty();
  outcome_ = std::move(outcome);
  state_ = State::kEnded;
  // The engine removes its own files when it fails; what it left, and a file cut short, go here.
  if (!part_.empty()) {
    if (!keep_part) RemovePartFiles(part_);
    // The claim is given up whether or not the file stays.
    manager_.ReleasePart(part_);
  }
  // Comes last, so the manager sees the final state and outcome.
  manager_.Changed(*this);
}

}  // namespace quorvel
