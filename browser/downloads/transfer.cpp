/*
 * Carries out what the TransferMachine decides. User commands, the worker's reports and the retry
 * timer each go to the machine, and Apply performs the steps it returns. An attempt runs from
 * BeginAttempt through the gathering of its context to SendRequest, then comes back through OnHead
 * and OnEnded. The record on disk is renewed with each Apply, so a later start can take up from
 * there. A job_ of zero means that the worker has no job of this transfer.
 */
#include "browser/downloads/transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "browser/downloads/download_files.h"

namespace quorvel {
namespace {

// An answer's Location against the address it answered, as a browser reads it; as it is when it
// cannot be read (the redirect rule then refuses it).
std::string ResolvedLocation(const std::string& base, const std::string& location) {
  CURLU* url = curl_url();
  std::string resolved = location;
  // The base goes in first, because curl resolves a relative address against the one already held.
  // The flag lets unknown schemes through, so that they reach the redirect rule as they are.
  if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* text = nullptr;
    if (curl_url_get(url, CURLUPART_URL, &text, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) resolved = text;
    curl_free(text);
  }
  curl_url_cleanup(url);
  return resolved;
}

std::uint64_t FreeSpaceFor(const std::string& file) {
  struct statvfs disk {};
  // A disk that cannot be asked counts as having endless room, so that a failed query is not taken
  // for a full disk.
  if (::statvfs(FolderOf(file).c_str(), &disk) != 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

}  // namespace

Transfer::Transfer(TransferMachine machine, DownloadRecord record, PartFileLock lock, std::string record_path,
                   RequestSource source, Hooks hooks)
    : machine_(std::move(machine)),
      record_(std::move(record)),
      lock_(std::move(lock)),
      record_path_(std::move(record_path)),
      source_(std::move(source)),
      hooks_(std::move(hooks)) {
  // Lets the row show the bytes kept from an earlier run before any attempt starts.
  received_->store(OnDisk());
}

Transfer::~Transfer() {
  *alive_ = false;
  // The timer and the worker both hold bare pointers to this object, so both ties are cut before
  // its members go.
  StopRetryTimer();
  TransferWorker::Instance().Forget(this);
  if (job_ != 0) TransferWorker::Instance().Abort(job_);
}

std::uint64_t Transfer::OnDisk() const { return RegularFileSize(record_.part).value_or(0); }

int Transfer::SecondsToRetry() const {
  if (machine_.State() != TransferState::kWaitingToRetry) return 0;
  const std::int64_t left = retry_due_us_ - g_get_monotonic_time();
  // Rounded up: 3.2 s left show as 4, and an overdue try as 0.
  return left <= 0 ? 0 : static_cast<int>((left + 999999) / 1000000);
}

void Transfer::Start() { Apply(machine_.Start(OnDisk())); }
void Transfer::Pause() { Apply(machine_.Pause()); }

void Transfer::Resume() {
  // Lets OnEnded act on the machine again after a Suspend.
  suspended_ = false;
  Apply(machine_.Resume(OnDisk()));
}

void Transfer::Cancel() { Apply(machine_.Cancel()); }

// Stops the work without telling the machine, whose state therefore stays as it was: Keep records
// a running or waiting download as interrupted and a paused one as paused.
void Transfer::Suspend() {
  suspended_ = true;
  StopRetryTimer();
  AbortAttempt();
  Keep();
}

// The order of the steps matters. The old attempt is aborted and the temporary file removed before
// a new attempt opens that file. The hooks come last, when the state they may read is settled.
void Transfer::Apply(TransferSteps steps) {
  // What a request may write is on record before it writes it: the version it continues.
  Keep();
  if (steps.abort_attempt) AbortAttempt();
  if (steps.accept) TransferWorker::Instance().Accept(job_, *steps.accept);
  if (machine_.State() != TransferState::kWaitingToRetry) StopRetryTimer();
  if (steps.remove_part) RemovePartFiles(record_.part);
  if (steps.place) {
    Place();
    // Placing changes the machine's state, so the record is renewed: it goes if the file was
    // placed and holds the problem if not.
    Keep();
  }
  if (steps.begin) BeginAttempt(*steps.begin);
  if (steps.wait) StartRetryTimer(*steps.wait);
  if (steps.leave_to_engine && hooks_.leave_to_engine) hooks_.leave_to_engine();
  if (hooks_.changed) hooks_.changed();
}

void Transfer::Keep() {
  if (record_path_.empty()) return;
  if (machine_.Finished()) {
    ::unlink(record_path_.c_str());
    return;
  }
  record_.url = machine_.Url();
  record_.total = machine_.Total();
  record_.validator = machine_.Validator();
  record_.type = machine_.Type();
  record_.paused = machine_.State() == TransferState::kPaused;
  // Whatever runs now is, to a later start, a download the program's end interrupted.
  record_.problem = machine_.State() == TransferState::kStopped ? machine_.Problem()
                    : record_.paused                            ? DownloadProblem{}
                                     : DownloadProblem{DownloadProblem::Kind::kInterrupted};
  SaveRecordFile(record_path_, record_);
}

void Transfer::BeginAttempt(const AttemptPlan& plan) {
  // An attempt from the first byte sets the count to 0, which also tells the row to begin its rate
  // anew.
  received_->store(plan.offset);
  gathering_ = true;
  gather_aborted_ = false;
  std::weak_ptr<bool> alive = alive_;
  source_(plan.url, [this, alive, plan](RequestContext context) {
    // The lookups may come back after this transfer is gone or another attempt has begun. The weak
    // pointer is tested first, as the other tests read members.
    if (alive.expired() || plan.id != machine_.Attempt() || !gathering_) return;
    gathering_ = false;
    if (gather_aborted_) {
      // An abort during gathering has no job to stop, so it is only noted and reported here; the
      // machine still hears that the attempt ended.
      Apply(machine_.AttemptEnded(plan.id, {AttemptEnd::Kind::kAborted, {}, OnDisk(), 0}));
      return;
    }
    SendRequest(plan, std::move(context));
  });
}

void Transfer::SendRequest(const AttemptPlan& plan, RequestContext context) {
  // Opened without truncating, since the bytes before the offset are kept and continued.
  const int fd = ::open(record_.part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    Apply(machine_.AttemptEnded(plan.id, {AttemptEnd::Kind::kWriteFailed, std::strerror(errno), 0, 0}));
    return;
  }
  TransferRequest request;
  request.url = plan.url;
  request.headers = std::move(context.headers);
  request.user_agent = std::move(context.user_agent);
  request.proxy = std::move(context.proxy);
  request.pinned_key = std::move(context.pinned_key);
  request.fd = fd;
  request.offset = plan.offset;
  request.if_range = plan.if_range;
  request.stall_limit = machine_.Timings().stall_limit;
  job_ = TransferWorker::Instance().Begin(std::move(request), this, received_);
}

// Only asks for the end. The machine learns of it later, through the gathering callback or
// OnEnded, and job_ stays set until then.
void Transfer::AbortAttempt() {
  if (gathering_) {
    gather_aborted_ = true;
  } else if (job_ != 0) {
    TransferWorker::Instance().Abort(job_);
  }
}

void Transfer::OnHead(int job, const AnswerHead& head) {
  // A report from an earlier job must not be taken for one about the present attempt.
  if (job != job_) return;
  AnswerHead resolved = head;
  if (!head.location.empty()) resolved.location = ResolvedLocation(machine_.AttemptUrl(), head.location);
  Apply(machine_.HeadArrived(machine_.Attempt(), resolved, FreeSpaceFor(record_.part)));
}

void Transfer::OnEnded(int job, const AttemptEnd& end) {
  if (job != job_) return;
  job_ = 0;
  // The length on disk replaces the running count, as the next attempt continues from what was
  // written.
  received_->store(end.on_disk);
  // The program's end stopped it: the record already says so, and nothing more happens.
  if (suspended_) return;
  Apply(machine_.AttemptEnded(machine_.Attempt(), end));
}

void Transfer::Place() {
  const PlacedFile placed = PlaceWholeFile(record_.part, record_.destination, record_.replace);
  if (placed.error != 0) {
    // The whole file, the only copy, stays where it is, with its record: Resume tries again.
    machine_.NotPlaced({DownloadProblem::Kind::kCannotPlace, placed.path, std::strerror(placed.error)});
    return;
  }
  saved_path_ = placed.path;
  machine_.Placed();
}

void Transfer::StartRetryTimer(std::chrono::milliseconds pause) {
  StopRetryTimer();
  // The clock counts in microseconds: a pause of 4000 ms is due 4000000 later.
  retry_due_us_ = g_get_monotonic_time() + pause.count() * 1000;
  retry_timer_ = g_timeout_add(
      static_cast<guint>(pause.count()),
      [](gpointer data) -> gboolean {
        auto* self = static_cast<Transfer*>(data);
        // Cleared before Apply, which may stop the timer or set a new one: this source is already
        // ending by its return value and must not be removed by its id as well.
        self->retry_timer_ = 0;
        self->Apply(self->machine_.RetryDue(self->OnDisk()));
        return G_SOURCE_REMOVE;
      },
      this);
}

void Transfer::StopRetryTimer() {
  if (retry_timer_ != 0) g_source_remove(retry_timer_);
  retry_timer_ = 0;
}

}  // namespace quorvel
