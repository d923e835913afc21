#include "core/refresh/list_exchange.h"

#include <algorithm>
#include <vector>

#include "core/common/errors.h"
#include "core/refresh/body_framer.h"
#include "core/refresh/response_head_parser.h"
#include "core/refresh/response_rules.h"

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string Millis(milliseconds wait) { return std::to_string(wait.count()) + " ms"; }

class ListExchange {
 public:
  ListExchange(ByteStream& stream, BodySink& sink, const RefreshWaits& waits)
      : stream_(stream), sink_(sink), waits_(waits), buffer_(kBodyBlockBytes) {}

  RefreshReport Run(std::string_view request);

 private:
  // Why the reading of a body stopped.
  enum class BodyEnd { kComplete, kStopped, kWriteFailed };

  bool ReadHead(ResponseHead& head);
  BodyEnd ReadBody(BodyFramer& framer, milliseconds piece_wait, bool store);
  // Receives the next bytes into `pending_`, waiting until `deadline` at most and never past the whole
  // exchange's; an orderly close leaves `pending_` empty and sets `closed_`. On any other end notes why
  // in the report and returns false. `waiting_for` and `wait` only word that note.
  bool Receive(Clock::time_point deadline, std::string_view waiting_for, milliseconds wait);
  void Stop(RefreshOutcome outcome, std::string reason);

  ByteStream& stream_;
  BodySink& sink_;
  const RefreshWaits& waits_;
  Clock::time_point exchange_deadline_;
  std::vector<char> buffer_;
  std::string_view pending_;  // received bytes not yet taken, inside buffer_
  bool closed_ = false;       // the server closed the connection in order
  RefreshReport report_;
};

RefreshReport ListExchange::Run(std::string_view request) {
  exchange_deadline_ = Clock::now() + waits_.exchange;
  if (const int error = stream_.Send(request, waits_.exchange); error != 0) {
    Stop(RefreshOutcome::Incomplete, "the request could not be sent: " + SystemErrorText(error));
    return report_;
  }

  ResponseHead head;
  ResponseDecision decision;
  do {
    if (!ReadHead(head)) return report_;
    decision = DecideResponse(head);
  } while (decision.verdict == ResponseVerdict::kPassOver);

  if (decision.verdict == ResponseVerdict::kAcceptWithoutBody) {
    Stop(RefreshOutcome::Accepted, decision.reason);
    return report_;
  }
  const FramingChoice framing = ChooseFraming(head);
  report_.framing = FramingName(framing.framing);
  if (framing.framing == BodyFraming::kContentLength && framing.length > kMaxListBytes) {
    Stop(RefreshOutcome::Incomplete, "the answer announces " + std::to_string(framing.length) +
                                         " body bytes, more than the " + std::to_string(kMaxListBytes) +
                                         " a list may hold");
    return report_;
  }
  BodyFramer framer(framing);

  if (decision.verdict == ResponseVerdict::kRefuse) {
    // The refused body is read and thrown away, so that the server sees its answer taken.
    ReadBody(framer, waits_.refused_body_piece, /*store=*/false);
    Stop(RefreshOutcome::Refused, decision.reason);
    return report_;
  }
  switch (ReadBody(framer, waits_.body_piece, /*store=*/true)) {
    case BodyEnd::kComplete:
      Stop(RefreshOutcome::Accepted, report_.bytes == 0 ? "the body is empty" : "the whole body was stored");
      break;
    case BodyEnd::kStopped:
    case BodyEnd::kWriteFailed:
      break;  // the reason is already noted
  }
  return report_;
}

bool ListExchange::ReadHead(ResponseHead& head) {
  ResponseHeadParser parser;
  const auto deadline = Clock::now() + waits_.head;
  for (;;) {
    if (pending_.empty() && !Receive(deadline, "response head", waits_.head)) return false;
    const ResponseHeadParser::Step step = parser.Feed(pending_);
    pending_.remove_prefix(step.used);
    if (step.result == ResponseHeadParser::Result::kLineTooLong) {
      Stop(RefreshOutcome::Refused,
           "a response head line is longer than " + std::to_string(kMaxHeadLineBytes) + " bytes");
      return false;
    }
    if (step.result == ResponseHeadParser::Result::kComplete) break;
  }
  head = parser.head();
  report_.status = head.status;
  report_.status_line = head.status_line;
  return true;
}

ListExchange::BodyEnd ListExchange::ReadBody(BodyFramer& framer, milliseconds piece_wait, bool store) {
  while (!framer.Done()) {
    if (pending_.empty()) {
      if (closed_) {
        framer.OnOrderlyClose();
        break;
      }
      if (!Receive(Clock::now() + piece_wait, "further piece of the body", piece_wait)) {
        // After the last chunk the body is whole: only the line that ends the answer is missing.
        return framer.Complete() ? BodyEnd::kComplete : BodyEnd::kStopped;
      }
      if (pending_.empty()) continue;  // an orderly close, taken on the next round
    }
    const BodyFramer::Step step = framer.Next(pending_);
    pending_.remove_prefix(step.used);
    if (step.body.empty()) continue;
    if (report_.body_bytes + step.body.size() > kMaxListBytes) {
      // Checked before the bytes are stored, so the file never grows past the bound.
      Stop(RefreshOutcome::Incomplete,
           "the body grew past the " + std::to_string(kMaxListBytes) + " bytes a list may hold");
      return BodyEnd::kStopped;
    }
    report_.body_bytes += step.body.size();
    if (!store) continue;
    if (const int error = sink_.Write(step.body); error != 0) {
      Stop(RefreshOutcome::WriteFailed, "writing the list file failed: " + SystemErrorText(error));
      return BodyEnd::kWriteFailed;
    }
    report_.bytes += step.body.size();
  }
  if (framer.Complete()) return BodyEnd::kComplete;
  if (framer.Broken()) {
    Stop(RefreshOutcome::Incomplete,
         "a chunk framing line is longer than " + std::to_string(kMaxHeadLineBytes) + " bytes");
  } else if (framer.framing() == BodyFraming::kChunked) {
    Stop(RefreshOutcome::Incomplete, "the connection closed before the last chunk");
  } else {
    Stop(RefreshOutcome::Incomplete, "the connection closed after " + std::to_string(report_.body_bytes) +
                                         " of " + std::to_string(framer.announced_length()) +
                                         " announced body bytes");
  }
  return BodyEnd::kStopped;
}

bool ListExchange::Receive(Clock::time_point deadline, std::string_view waiting_for, milliseconds wait) {
  if (closed_) {
    Stop(RefreshOutcome::Incomplete,
         "the connection closed before the " + std::string(waiting_for) + " was complete");
    return false;
  }
  // Checked before every receive, not only when one times out: a server that never stops sending
  // (endless small chunks, 100 Continue after 100 Continue) would otherwise never meet the limit.
  if (Clock::now() >= exchange_deadline_) {
    Stop(RefreshOutcome::Incomplete, "the answer took longer than " + Millis(waits_.exchange) + " in all");
    return false;
  }
  const auto until = std::min(deadline, exchange_deadline_);
  const auto left = std::max(milliseconds(0), std::chrono::ceil<milliseconds>(until - Clock::now()));
  const Received received = stream_.Receive(buffer_, left);
  switch (received.status) {
    case ReceiveStatus::kData:
      pending_ = std::string_view(buffer_.data(), received.size);
      return true;
    case ReceiveStatus::kClosed:
      closed_ = true;
      pending_ = {};
      return true;
    case ReceiveStatus::kTimedOut:
      if (Clock::now() >= exchange_deadline_) {
        Stop(RefreshOutcome::Incomplete,
             "the answer took longer than " + Millis(waits_.exchange) + " in all");
      } else {
        Stop(RefreshOutcome::Incomplete, "no " + std::string(waiting_for) + " within " + Millis(wait));
      }
      return false;
    case ReceiveStatus::kReset:
      Stop(RefreshOutcome::Incomplete, "the server reset the connection");
      return false;
    case ReceiveStatus::kFailed:
      Stop(RefreshOutcome::Incomplete, "reading the answer failed: " + SystemErrorText(received.error));
      return false;
  }
  return false;
}

void ListExchange::Stop(RefreshOutcome outcome, std::string reason) {
  report_.outcome = outcome;
  report_.reason = std::move(reason);
}

}  // namespace

RefreshReport RunListExchange(ByteStream& stream, std::string_view request, BodySink& sink,
                              const RefreshWaits& waits) {
  return ListExchange(stream, sink, waits).Run(request);
}

}  // namespace quorvel
