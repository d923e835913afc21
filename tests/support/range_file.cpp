/*
 * Answers HTTP requests for one in-memory body, honouring a byte range and If-Range, and spoils
 * chosen tries on purpose. The server calls the responder with a request head; Answer records it,
 * picks the fault at the same position in the list, and builds the steps to be played in reply.
 * The recorded heads and the version switch are shared between calls under the mutex, while the
 * sent-byte count is atomic and is read without it.
 */
#include "tests/support/range_file.h"

#include <algorithm>
#include <chrono>

namespace quorvel::test_support {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

}  // namespace

// The search runs on a lower-case copy of the same length, so the offset found there also holds in
// `head`, whose value keeps its letter case. The leading line break keeps "Range" from matching
// inside "If-Range" or the request line.
std::optional<std::string> RequestHeader(const std::string& head, const std::string& name) {
  const std::string lower = Lower(head), wanted = "\r\n" + Lower(name) + ":";
  const std::size_t at = lower.find(wanted);
  if (at == std::string::npos) return std::nullopt;
  std::size_t start = at + wanted.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

RangeFile::RangeFile(std::string body, std::vector<TryFault> faults, std::string headers)
    : body_(std::move(body)), faults_(std::move(faults)), headers_(std::move(headers)) {
  new_body_.assign(body_.rbegin(), body_.rend());
  // The XOR keeps the length, so an offset that fits one version fits the other.
  for (char& c : new_body_) c = static_cast<char>(c ^ 0x5A);
}

LoopbackHttpServer::Responder RangeFile::Responder() {
  // The responder holds `this`, so the RangeFile must outlive every call made to it.
  return [this](const std::string& head) { return Answer(head); };
}

std::vector<std::string> RangeFile::RequestHeads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

ServerScript RangeFile::Answer(const std::string& head) {
  TryFault fault;
  bool new_version = false;
  {
    std::lock_guard lock(mutex_);
    // The count before the push is this try's number, so the first request takes faults_[0]; a
    // busy try uses up its place too.
    const std::size_t index = heads_.size();
    heads_.push_back(head);
    if (index < faults_.size()) fault = faults_[index];
    if (fault.kind == TryFault::Kind::kNewVersion || fault.kind == TryFault::Kind::kIgnoreIfRange)
      new_version_ = true;
    new_version = new_version_;
  }
  if (fault.kind == TryFault::Kind::kBusy) {
    return {ServerStep::Send(
                "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"),
            ServerStep::Close()};
  }
  const std::string& body = new_version ? new_body_ : body_;
  const std::string etag = new_version ? "\"v2\"" : "\"v1\"";
  std::size_t from = 0;
  if (const auto range = RequestHeader(head, "Range"); range && range->starts_with("bytes=")) {
    // The number ends at the dash: "bytes=100-" gives 100.
    from = std::stoull(range->substr(6));
    const auto if_range = RequestHeader(head, "If-Range");
    const bool if_range_honoured = fault.kind != TryFault::Kind::kIgnoreIfRange;
    if ((if_range && *if_range != etag && if_range_honoured) || fault.kind == TryFault::Kind::kIgnoreRange)
      from = 0;
  }
  std::string answer;
  std::size_t range_start = from;
  std::size_t total = body.size();
  // With a 200-byte body, "bytes=100-" and a `bytes` of 10, the header reads "bytes 90-189/200"
  // while the content sent still starts at 100.
  if (fault.kind == TryFault::Kind::kWrongStart) range_start = from > fault.bytes ? from - fault.bytes : 0;
  if (fault.kind == TryFault::Kind::kOtherTotal) total += fault.bytes;
  if (from > 0) {
    answer = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(range_start) + "-" +
             std::to_string(range_start + (body.size() - from) - 1) + "/" + std::to_string(total) + "\r\n";
  } else {
    answer = "HTTP/1.1 200 OK\r\n";
  }
  answer += headers_ + "ETag: " + etag +
            "\r\nLast-Modified: Tue, 15 Dec 2026 10:00:00 GMT\r\nAccept-Ranges: bytes\r\n" +
            "Content-Length: " + std::to_string(body.size() - from) + "\r\nConnection: close\r\n\r\n";
  const std::string rest = body.substr(from);
  std::size_t sent = rest.size();
  ServerScript script;
  if (fault.kind == TryFault::Kind::kSlowHead) script.push_back(ServerStep::Pause(fault.pause));
  script.push_back(ServerStep::Send(answer));
  switch (fault.kind) {
    case TryFault::Kind::kCutAfter:
    case TryFault::Kind::kCloseAfter:
    case TryFault::Kind::kStallAfter:
      sent = std::min(fault.bytes, rest.size());
      script.push_back(ServerStep::Send(rest.substr(0, sent)));
      // A reset can discard bytes the client has not read yet, so this wait lets them arrive
      // first.
      script.push_back(ServerStep::Pause(std::chrono::milliseconds(50)));
      if (fault.kind == TryFault::Kind::kCutAfter) script.push_back(ServerStep::Reset());
      if (fault.kind == TryFault::Kind::kCloseAfter) script.push_back(ServerStep::Close());
      if (fault.kind == TryFault::Kind::kStallAfter)
        script.push_back(ServerStep::Pause(std::chrono::minutes(2)));
      break;
    case TryFault::Kind::kPauseAfter:
      script.push_back(ServerStep::Send(rest.substr(0, std::min(fault.bytes, rest.size()))));
      script.push_back(ServerStep::Pause(fault.pause));
      script.push_back(ServerStep::Send(rest.substr(std::min(fault.bytes, rest.size()))));
      script.push_back(ServerStep::Close());
      break;
    default:
      script.push_back(ServerStep::Send(rest));
      script.push_back(ServerStep::Close());
      break;
  }
  *sent_ += sent;
  return script;
}

}  // namespace quorvel::test_support
