#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/downloads/download_files.h"
#include "browser/downloads/download_record.h"
#include "browser/downloads/transfer_machine.h"
#include "browser/downloads/transfer_worker.h"

namespace quorvel {

// What one request carries beside its address, found anew for each: the site's cookies, the referring
// page, the user agent, the proxy and the key of a certificate the user allowed for the host.
struct RequestContext {
  std::vector<std::string> headers;
  std::string user_agent;
  std::string proxy;
  std::string pinned_key;
};
// Finds the context of a request for `url` and hands it to `done`, on the main context, later or at once.
using RequestSource = std::function<void(const std::string& url, std::function<void(RequestContext)> done)>;

// One download's transfer, done by the program itself: its state machine (transfer_machine.h), its
// requests on the transfer thread (transfer_worker.h), the temporary file they write and the record
// that lets the next start resume it. The file on disk is what the transfer resumes from: each request
// asks from the byte the file has reached. The window only reads it and calls its moves.
class Transfer : private TransferEvents {
 public:
  struct Hooks {
    std::function<void()> changed;          // a move happened
    std::function<void()> leave_to_engine;  // the first answer is not the engine's: the engine goes on
  };

  // `record` holds the files and what is shown; it is kept at `record_path` while the download is
  // unfinished and removed once it ends. `lock` holds its temporary file while it lives.
  Transfer(TransferMachine machine, DownloadRecord record, PartFileLock lock, std::string record_path,
           RequestSource source, Hooks hooks);
  ~Transfer() override;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  void Start();
  void Pause();
  void Resume();
  void Cancel();
  // The engine's own download of it is gone (TransferMachine::EngineGone).
  void EngineGone() { machine_.EngineGone(); }
  // The program ends: the request under way ends, and the record says it was interrupted (a paused
  // download stays paused), so that the next start offers Resume. Nothing on disk is removed.
  void Suspend();

  const TransferMachine& Machine() const { return machine_; }
  // Whether the program's end stopped it (Suspend), until Resume.
  bool Suspended() const { return suspended_; }
  const DownloadRecord& Record() const { return record_; }
  std::uint64_t Received() const { return received_->load(std::memory_order_relaxed); }
  // Seconds until the next try while it waits, rounded up.
  int SecondsToRetry() const;
  // The saved file once done (the destination, or a numbered name beside it).
  const std::string& SavedPath() const { return saved_path_; }

 private:
  void OnHead(int job, const AnswerHead& head) override;
  void OnEnded(int job, const AttemptEnd& end) override;

  void Apply(TransferSteps steps);
  void BeginAttempt(const AttemptPlan& plan);
  void SendRequest(const AttemptPlan& plan, RequestContext context);
  void AbortAttempt();
  void StartRetryTimer(std::chrono::milliseconds pause);
  void StopRetryTimer();
  void Place();
  void Keep();
  std::uint64_t OnDisk() const;

  TransferMachine machine_;
  DownloadRecord record_;
  PartFileLock lock_;
  std::string record_path_;
  RequestSource source_;
  Hooks hooks_;
  std::shared_ptr<std::atomic<std::uint64_t>> received_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int job_ = 0;             // the worker's, once it was sent; 0 while its context is found
  bool gathering_ = false;  // its context is being found
  bool gather_aborted_ = false;
  unsigned retry_timer_ = 0;
  std::int64_t retry_due_us_ = 0;
  bool suspended_ = false;
  std::string saved_path_;
};

}  // namespace quorvel
