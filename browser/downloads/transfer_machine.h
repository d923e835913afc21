#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "browser/downloads/answer_head.h"
#include "browser/downloads/answer_rule.h"
#include "browser/downloads/download_problem.h"
#include "browser/downloads/download_record.h"
#include "browser/downloads/retry_rule.h"

namespace quorvel {

enum class TransferState {
  kQueued,          // made, not yet started
  kConnecting,      // a request is under way, its answer not yet judged (redirects included)
  kReceiving,       // the answer was accepted: its body flows into the temporary file
  kPaused,          // by the user
  kWaitingToRetry,  // after a failure of the moment, until the pause is over
  kStopped,         // the tries were used up, an answer was refused, or the whole file could not
                    // take its place: Resume is offered
  kDone,            // the file is in its place
  kCancelled,       // by the user: the temporary file is gone
  kLeftToEngine,    // the first answer could not be repeated: the engine's own download goes on
};

// How one try ended, as the HTTP layer reports it, and the temporary file's length then.
struct AttemptEnd {
  enum class Kind {
    kFinished,       // the answer's body ended where its framing says
    kCut,            // closed or reset before that
    kStalled,        // no byte for the stall limit
    kCannotConnect,  // no connection, or no name
    kCertificate,    // the site's certificate was refused
    kHeadTooLong,
    kBadLength,    // a Content-Length that is no count of bytes (detail: as sent)
    kBodyTooLong,  // the body went on past the end its head declared
    kBadAnswer,    // the library could not read the answer (detail: its words)
    kDiskFull,
    kWriteFailed,  // detail: the system's words
    kAborted,      // the program ended it
  };
  Kind kind;
  std::string detail = {};
  std::uint64_t on_disk = 0;
  std::uint64_t body_bytes = 0;  // written from this answer
};

// A request to make: the first byte it asks for (a Range from there when not 0, with If-Range when a
// validator is known), and whether it must repeat the engine's answer.
struct AttemptPlan {
  int id = 0;
  std::string url;
  std::uint64_t offset = 0;
  std::string if_range;
  bool first = false;
};

// The answer's head was accepted: its body may be written, after the temporary file was emptied when it
// starts over, and up to `end` at most when the answer says where it ends.
struct Acceptance {
  int id = 0;
  bool start_over = false;
  std::optional<std::uint64_t> end;
};

// What the layer does after a move, in this order.
struct TransferSteps {
  bool abort_attempt = false;  // end the request under way (AttemptEnded follows)
  std::optional<Acceptance> accept;
  std::optional<AttemptPlan> begin;
  std::optional<std::chrono::milliseconds> wait;  // then RetryDue
  bool place = false;                             // put the whole file in place, then Placed or NotPlaced
  bool leave_to_engine = false;
  bool remove_part = false;
};

// One download's transfer as the program runs it: its state and every move between states, each one
// function. It holds no file and no connection: the layer does what the steps say and reports back,
// with the temporary file's length, which is the truth the transfer resumes from.
class TransferMachine {
 public:
  // A new download, whose first request must repeat the engine's answer.
  TransferMachine(std::string url, TransferTimings timings, EngineAnswer engine);
  // One the program kept from an earlier run (its address, total, version and type): paused as it was,
  // or else stopped with the record's problem.
  TransferMachine(const DownloadRecord& kept, TransferTimings timings);

  TransferSteps Start(std::uint64_t on_disk);
  TransferSteps HeadArrived(int attempt, const AnswerHead& head, std::uint64_t free_space);
  TransferSteps AttemptEnded(int attempt, const AttemptEnd& end);
  TransferSteps RetryDue(std::uint64_t on_disk);
  TransferSteps Pause();
  TransferSteps Resume(std::uint64_t on_disk);
  TransferSteps Cancel();
  // The engine's download went before the first answer was accepted (paused or stopped by then, or
  // ended by the engine): nothing is left to the engine from now on, and the download goes on as one
  // kept from an earlier run, whose requests are judged against what the engine's answer said.
  void EngineGone() { engine_.reset(); }
  TransferSteps Placed();
  // The whole file could not take its place (`why` names the path and the system's words): it stays
  // as it is, and Resume tries again.
  TransferSteps NotPlaced(DownloadProblem why);

  TransferState State() const { return state_; }
  bool Active() const;
  bool CanPause() const;
  bool CanResume() const { return state_ == TransferState::kPaused || state_ == TransferState::kStopped; }
  bool Finished() const;
  // Why it waits, stopped or was left to the engine.
  const DownloadProblem& Problem() const { return problem_; }
  // Why the bytes now arriving started over from the first one, while it runs.
  const DownloadProblem& StartedOver() const { return started_over_; }
  std::chrono::milliseconds Waiting() const { return waiting_; }
  const std::string& Url() const { return url_; }
  const TransferTimings& Timings() const { return timings_; }
  // The request under way or last made (AttemptPlan::id), and the address it asks.
  int Attempt() const { return attempt_; }
  const std::string& AttemptUrl() const { return attempt_url_; }
  std::optional<std::uint64_t> Total() const { return total_; }
  const std::string& Validator() const { return validator_; }
  // The Content-Type of the answer first accepted, which every later whole answer must have.
  const std::string& Type() const { return type_; }

 private:
  TransferSteps BeginAttempt(std::uint64_t on_disk, std::string url, int redirects);
  TransferSteps Fail(DownloadProblem problem, bool brought_bytes);
  TransferSteps Stop(DownloadProblem problem);
  TransferSteps LeaveToEngine(DownloadProblem problem);

  std::string url_;
  TransferTimings timings_;
  std::optional<EngineAnswer> engine_;  // until the first answer is accepted
  TransferState state_ = TransferState::kQueued;
  std::optional<std::uint64_t> total_;
  std::string validator_;
  std::string type_;
  DownloadProblem problem_;
  DownloadProblem started_over_;
  std::chrono::milliseconds waiting_{0};
  int failures_ = 0;
  int attempt_ = 0;       // the request under way or last made
  int open_attempt_ = 0;  // the one the layer has not yet reported ended, 0 for none
  std::uint64_t offset_ = 0;
  std::optional<std::uint64_t> end_;
  std::string attempt_url_;
  int redirects_ = 0;
  bool begin_when_closed_ = false;  // a request waits for the one before it to end
  bool whole_asked_ = false;        // what is on disk is of another version: the next answer replaces it
};

}  // namespace quorvel
