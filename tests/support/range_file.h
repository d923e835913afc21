#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/loopback_http_server.h"

namespace quorvel::test_support {

// What one try (one connection) of a file served with ranges does wrong, if anything.
struct TryFault {
  enum class Kind {
    kNone,
    kCutAfter,       // resets the connection after `bytes` bytes of the body
    kCloseAfter,     // closes it (FIN) after `bytes` bytes of the body
    kStallAfter,     // sends `bytes` bytes of the body, then nothing until the client gives up
    kPauseAfter,     // sends `bytes` bytes of the body, waits `pause`, then sends the rest
    kIgnoreRange,    // answers a Range with 200 and the whole file
    kWrongStart,     // a 206 whose Content-Range starts `bytes` bytes before the byte asked for
    kOtherTotal,     // a 206 whose Content-Range names a total `bytes` bytes larger
    kNewVersion,     // from this try on the file is another version, with another ETag
    kIgnoreIfRange,  // kNewVersion, and this try answers a Range with 206 whatever its If-Range names
    kBusy,           // 503
    kSlowHead,       // answers only after `pause`
  };
  Kind kind = Kind::kNone;
  std::size_t bytes = 0;
  std::chrono::milliseconds pause{0};
};

// A file as a server that resumes downloads serves it: 200 with its length, a strong ETag and
// Last-Modified; for "Range: bytes=N-" a 206 with "Content-Range: bytes N-END/TOTAL", unless If-Range
// names another version, which gets the whole file with 200. The tries (connections, in the order
// their requests arrive) follow `faults` in turn; those after the last have none. It records each
// request's head and the body bytes it sent.
class RangeFile {
 public:
  RangeFile(std::string body, std::vector<TryFault> faults,
            std::string headers = "Content-Type: application/octet-stream\r\n");

  LoopbackHttpServer::Responder Responder();
  // The second version (kNewVersion): the body reversed, so that every byte differs.
  const std::string& NewBody() const { return new_body_; }
  std::vector<std::string> RequestHeads() const;
  std::size_t BodyBytesSent() const { return sent_->load(); }

 private:
  ServerScript Answer(const std::string& head);

  std::string body_;
  std::string new_body_;
  std::vector<TryFault> faults_;
  std::string headers_;
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  bool new_version_ = false;
  std::shared_ptr<std::atomic<std::size_t>> sent_ = std::make_shared<std::atomic<std::size_t>>(0);
};

// The value of a request header ("Range"), or nothing.
std::optional<std::string> RequestHeader(const std::string& head, const std::string& name);

}  // namespace quorvel::test_support
