#include "browser/downloads/transfer_machine.h"

#include <utility>

namespace quorvel {
namespace {

using Problem = DownloadProblem::Kind;

DownloadProblem ProblemOf(const AttemptEnd& end, const TransferTimings& timings) {
  switch (end.kind) {
    case AttemptEnd::Kind::kFinished:
    case AttemptEnd::Kind::kCut:
      return {Problem::kConnectionCut, end.detail};
    case AttemptEnd::Kind::kStalled:
      return {Problem::kStalled, std::to_string((timings.stall_limit.count() + 999) / 1000)};
    case AttemptEnd::Kind::kCannotConnect:
      return {Problem::kCannotConnect, end.detail};
    case AttemptEnd::Kind::kCertificate:
      return {Problem::kCertificate, end.detail};
    case AttemptEnd::Kind::kHeadTooLong:
      return {Problem::kHeadTooLong, end.detail};
    case AttemptEnd::Kind::kBodyTooLong:
      return {Problem::kBodyTooLong, end.detail};
    case AttemptEnd::Kind::kBadLength:
      return {Problem::kBadLength, end.detail};
    case AttemptEnd::Kind::kBadAnswer:
      return {Problem::kConnectionCut, end.detail};
    case AttemptEnd::Kind::kDiskFull:
      return {Problem::kDiskFull};
    case AttemptEnd::Kind::kWriteFailed:
      return {Problem::kWriteFailed, end.detail};
    case AttemptEnd::Kind::kAborted:
      break;
  }
  return {};
}

// Failures of the moment: another try may well succeed.
bool Momentary(AttemptEnd::Kind kind) {
  return kind == AttemptEnd::Kind::kCut || kind == AttemptEnd::Kind::kStalled ||
         kind == AttemptEnd::Kind::kCannotConnect || kind == AttemptEnd::Kind::kBadAnswer ||
         kind == AttemptEnd::Kind::kFinished;
}

}  // namespace

TransferMachine::TransferMachine(std::string url, TransferTimings timings, EngineAnswer engine)
    : url_(std::move(url)), timings_(std::move(timings)), engine_(std::move(engine)) {
  total_ = engine_->length;
  type_ = engine_->content_type;
}

TransferMachine::TransferMachine(const DownloadRecord& kept, TransferTimings timings)
    : url_(kept.url),
      timings_(std::move(timings)),
      state_(kept.paused ? TransferState::kPaused : TransferState::kStopped),
      total_(kept.total),
      validator_(kept.validator),
      type_(kept.type),
      problem_(kept.paused ? DownloadProblem{} : kept.problem) {}

bool TransferMachine::Active() const {
  return state_ == TransferState::kQueued || state_ == TransferState::kConnecting ||
         state_ == TransferState::kReceiving || state_ == TransferState::kWaitingToRetry;
}

bool TransferMachine::CanPause() const {
  return state_ == TransferState::kConnecting || state_ == TransferState::kReceiving ||
         state_ == TransferState::kWaitingToRetry;
}

bool TransferMachine::Finished() const {
  return state_ == TransferState::kDone || state_ == TransferState::kCancelled ||
         state_ == TransferState::kLeftToEngine;
}

TransferSteps TransferMachine::Start(std::uint64_t on_disk) {
  if (state_ != TransferState::kQueued) return {};
  return BeginAttempt(on_disk, url_, 0);
}

TransferSteps TransferMachine::BeginAttempt(std::uint64_t on_disk, std::string url, int redirects) {
  state_ = TransferState::kConnecting;
  attempt_url_ = std::move(url);
  redirects_ = redirects;
  // One request at a time writes the file: the next waits for the one before to have ended.
  if (open_attempt_ != 0) {
    begin_when_closed_ = true;
    return {};
  }
  begin_when_closed_ = false;
  TransferSteps steps;
  if (!engine_ && !whole_asked_ && total_ && *total_ > 0 && on_disk == *total_) {
    // Every byte arrived before (the program ended before the file was put in place, or its place
    // failed): nothing is asked of the server, whose 416 to a range past the end would say no more.
    steps.place = true;
    return steps;
  }
  offset_ = whole_asked_ ? 0 : on_disk;
  end_.reset();
  open_attempt_ = ++attempt_;
  steps.begin = AttemptPlan{attempt_, attempt_url_, offset_, offset_ > 0 ? validator_ : std::string(),
                            engine_.has_value()};
  return steps;
}

TransferSteps TransferMachine::HeadArrived(int attempt, const AnswerHead& head, std::uint64_t free_space) {
  if (attempt != attempt_ || state_ != TransferState::kConnecting || begin_when_closed_) return {};
  const AnswerQuestion question{.offset = offset_,
                                .engine = engine_,
                                .total = total_,
                                .validator = offset_ > 0 ? validator_ : std::string(),
                                .type = type_,
                                .free_space = free_space};
  const AnswerVerdict verdict = JudgeAnswer(question, head);
  using Kind = AnswerVerdict::Kind;
  TransferSteps steps;
  switch (verdict.kind) {
    case Kind::kFollow: {
      if (const auto refused = JudgeRedirect(verdict.location, redirects_)) {
        steps = engine_ ? LeaveToEngine(*refused) : Stop(*refused);
        break;
      }
      steps = BeginAttempt(offset_, verdict.location, redirects_ + 1);
      break;
    }
    case Kind::kRetry:
      steps = Fail(verdict.problem, false);
      break;
    case Kind::kStop:
      // Refused for what the engine could not do better: a length larger than the disk's room.
      steps = Stop(verdict.problem);
      break;
    case Kind::kLeaveToEngine:
      steps = LeaveToEngine(verdict.problem);
      break;
    case Kind::kAskForWhole:
      // What is on disk stays until an answer for the whole file is accepted, whose body replaces it.
      whole_asked_ = true;
      steps = BeginAttempt(offset_, url_, 0);
      break;
    case Kind::kAppend:
    case Kind::kStartOver:
      state_ = TransferState::kReceiving;
      engine_.reset();
      total_ = verdict.total;
      validator_ = verdict.validator;
      end_ = verdict.end;
      if (verdict.kind == Kind::kStartOver) started_over_ = verdict.problem;
      if (whole_asked_) started_over_ = {Problem::kFileChanged};
      steps.accept = Acceptance{attempt, verdict.kind == Kind::kStartOver || whole_asked_, verdict.end};
      whole_asked_ = false;
      return steps;
  }
  // Whatever the verdict, the refused answer's body is not read.
  steps.abort_attempt = true;
  return steps;
}

TransferSteps TransferMachine::AttemptEnded(int attempt, const AttemptEnd& end) {
  if (attempt == open_attempt_) open_attempt_ = 0;
  if (attempt != attempt_) return {};
  if (begin_when_closed_ && open_attempt_ == 0) return BeginAttempt(end.on_disk, attempt_url_, redirects_);
  if (state_ != TransferState::kConnecting && state_ != TransferState::kReceiving) return {};
  if (end.kind == AttemptEnd::Kind::kAborted) return {};

  const bool accepted = state_ == TransferState::kReceiving;
  if (end.kind == AttemptEnd::Kind::kFinished && accepted) {
    // An answer without a length ended properly: its end is the file's, which a Resume after a place
    // that failed finds whole.
    if (!total_) total_ = end.on_disk;
    if (end.on_disk == *total_) {
      TransferSteps steps;
      steps.place = true;
      return steps;
    }
    // A range that ends before the file does: the next request goes on from its end.
    if (end_ && end.on_disk == *end_ && end.on_disk < *total_) {
      failures_ = 0;
      return BeginAttempt(end.on_disk, url_, 0);
    }
  }
  const DownloadProblem problem = ProblemOf(end, timings_);
  // The first request stands in for the engine's: one that fails before its answer was accepted
  // leaves the download to the engine, which has the answer.
  if (engine_) return LeaveToEngine(problem);
  // A try that left the file longer than it found it made progress; one that started over and was cut
  // where the last one was did not, so a server that ignores ranges and cuts at the same byte each time
  // uses the tries up.
  if (Momentary(end.kind)) return Fail(problem, end.on_disk > offset_);
  return Stop(problem);
}

TransferSteps TransferMachine::Fail(DownloadProblem problem, bool brought_bytes) {
  failures_ = brought_bytes ? 1 : failures_ + 1;
  const auto pause = RetryPause(timings_, failures_);
  if (!pause) return Stop(std::move(problem));
  state_ = TransferState::kWaitingToRetry;
  problem_ = std::move(problem);
  waiting_ = *pause;
  TransferSteps steps;
  steps.wait = *pause;
  return steps;
}

TransferSteps TransferMachine::Stop(DownloadProblem problem) {
  state_ = TransferState::kStopped;
  problem_ = std::move(problem);
  return {};
}

TransferSteps TransferMachine::LeaveToEngine(DownloadProblem problem) {
  state_ = TransferState::kLeftToEngine;
  problem_ = std::move(problem);
  TransferSteps steps;
  steps.leave_to_engine = true;
  return steps;
}

TransferSteps TransferMachine::RetryDue(std::uint64_t on_disk) {
  if (state_ != TransferState::kWaitingToRetry) return {};
  return BeginAttempt(on_disk, url_, 0);
}

TransferSteps TransferMachine::Pause() {
  if (!CanPause()) return {};
  const bool running = state_ != TransferState::kWaitingToRetry;
  state_ = TransferState::kPaused;
  problem_ = {};
  begin_when_closed_ = false;
  TransferSteps steps;
  steps.abort_attempt = running;
  return steps;
}

TransferSteps TransferMachine::Resume(std::uint64_t on_disk) {
  if (!CanResume()) return {};
  failures_ = 0;
  problem_ = {};
  started_over_ = {};
  return BeginAttempt(on_disk, url_, 0);
}

TransferSteps TransferMachine::Cancel() {
  if (Finished()) return {};
  const bool running = state_ == TransferState::kConnecting || state_ == TransferState::kReceiving;
  state_ = TransferState::kCancelled;
  begin_when_closed_ = false;
  TransferSteps steps;
  steps.abort_attempt = running;
  steps.remove_part = true;
  return steps;
}

TransferSteps TransferMachine::Placed() {
  state_ = TransferState::kDone;
  return {};
}

TransferSteps TransferMachine::NotPlaced(DownloadProblem why) { return Stop(std::move(why)); }

}  // namespace quorvel
