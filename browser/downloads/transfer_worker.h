#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browser/downloads/answer_head.h"
#include "browser/downloads/transfer_machine.h"

namespace quorvel {

// One request of a transfer, as the worker makes it.
struct TransferRequest {
  std::string url;
  std::vector<std::string> headers;  // whole lines: "Cookie: a=b", "Referer: ..."
  std::string user_agent;
  std::string proxy;         // as the HTTP library names one ("http://host:port"); empty: a direct connection
  std::string pinned_key;    // "sha256//BASE64" of the one certificate key the user allowed for the host
  int fd = -1;               // the temporary file, open for writing; the worker closes it
  std::uint64_t offset = 0;  // the file's length: the body is written from here, a Range asks from here
  std::string if_range;      // with the Range
  std::chrono::milliseconds stall_limit{30000};
  std::size_t head_limit = 64 * 1024;
};

// What a request reports, on the main context, in the order it happened.
class TransferEvents {
 public:
  virtual ~TransferEvents() = default;
  // The head of the final answer; its body waits for Accept or Abort.
  virtual void OnHead(int job, const AnswerHead& head) = 0;
  // The request is over and its file closed: nothing more is written.
  virtual void OnEnded(int job, const AttemptEnd& end) = 0;
};

// The program's own HTTP transfers, on one thread of their own with one set of connections (libcurl's
// multi interface), so that neither a slow disk nor a busy window slows the other: a write that the
// kernel holds back while it flushes a gigabyte blocks no event of the window, and no event of the
// window keeps a connection from being read. The thread reads, checks where each body may end, and
// writes; every decision is the main context's, which it asks with OnHead before it writes a byte.
class TransferWorker {
 public:
  static TransferWorker& Instance();

  // Starts a request; returns the job's number, which the events name. `events` must stay alive
  // until it has had OnEnded, or be cleared with Forget. `received` counts the file's length as the
  // body is written, for the row to read at any time.
  int Begin(TransferRequest request, TransferEvents* events,
            std::shared_ptr<std::atomic<std::uint64_t>> received);
  // The head was judged acceptable: the body flows, into an emptied file when it starts over, and not
  // past `end`.
  void Accept(int job, const Acceptance& acceptance);
  // Ends the request; OnEnded follows with kAborted unless it ended already.
  void Abort(int job);
  // The events' object is going: nothing more is reported to it.
  void Forget(TransferEvents* events);

 private:
  TransferWorker();
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quorvel
