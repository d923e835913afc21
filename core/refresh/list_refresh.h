#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// How long the refresh waits at most. Start-up waits for the refresh, so none of these may be unbounded:
// a server that accepts the connection and then falls silent, trickles or floods must not hold the
// window back. Together they keep a start within 12 s whatever a publisher does once connected: at most
// 3 s to connect and 8 s for the rest. A real list of a few hundred lines is 10 to 30 KB, which a poor
// mobile link of 4 KB/s brings in those 8 s, after a first answer that takes it a second or two.
struct RefreshWaits {
  std::chrono::milliseconds connect{3000};             // for the connection to be established
  std::chrono::milliseconds head{5000};                // for each response head, once the request is sent
  std::chrono::milliseconds body_piece{5000};          // for each further piece of an accepted body
  std::chrono::milliseconds refused_body_piece{2000};  // for each piece of a refused body being drained
  std::chrono::milliseconds exchange{8000};            // for the request and the whole transfer
};

// Where the refresh fetches from and stores to.
struct RefreshTarget {
  std::string host;  // the publisher's host name
  std::uint16_t port = 80;
  std::string directory;  // ends with "/"; the file is stored here under its own name
  RefreshWaits waits = {};
};

enum class RefreshOutcome { Accepted, Refused, NoConnection, Incomplete, WriteFailed };

// What one refresh did, for the window (online) and the publisher's check tool (the rest).
struct RefreshReport {
  bool online = false;        // the stored file holds a complete accepted body of at least one byte
  std::optional<int> status;  // the status code of the deciding response, once one was read
  std::string status_line;    // that response's status line as received
  RefreshOutcome outcome = RefreshOutcome::NoConnection;
  std::string reason;            // a short English explanation of the outcome
  std::string framing;           // "content-length", "chunked", "until close", "empty" or ""
  std::uint64_t bytes = 0;       // body bytes stored in the file (0 once the file is removed)
  std::uint64_t body_bytes = 0;  // body bytes received of the deciding response, stored or not
  std::string file;              // the stored file's path when online, else empty
};

// Fetches "/sf_html/" + file_name from the target into target.directory + file_name.
// Network failures are reported in the result only; throws Error when the file cannot be created.
RefreshReport RefreshList(const RefreshTarget& target, std::string_view file_name);

std::string_view OutcomeName(RefreshOutcome outcome);

}  // namespace quorvel
