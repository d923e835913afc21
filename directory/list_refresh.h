#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// Where the refresh fetches from and stores to.
struct RefreshTarget {
  std::string host;       // the publisher's host name
  std::uint16_t port = 80;
  std::string directory;  // ends with "/"; the file is stored here under its own name
};

enum class RefreshOutcome { Accepted, Refused, NoConnection, Incomplete, WriteFailed };

// What one refresh did, for the window (online) and the publisher's check tool (the rest).
struct RefreshReport {
  bool online = false;            // the stored file holds a complete accepted body of at least one byte
  std::optional<int> status;      // the status code of the deciding response, once one was read
  std::string status_line;        // that response's status line as received
  RefreshOutcome outcome = RefreshOutcome::NoConnection;
  std::string reason;             // a short English explanation of the outcome
  std::string framing;            // "content-length", "chunked", "until close", "empty" or ""
  std::uint64_t bytes = 0;        // body bytes stored in the file
  std::string file;               // the stored file's path when online, else empty
};

// Fetches "/sf_html/" + file_name from the target into target.directory + file_name.
// Network failures are reported in the result only; throws Error when the file cannot be created.
RefreshReport RefreshList(const RefreshTarget& target, std::string_view file_name);

std::string_view OutcomeName(RefreshOutcome outcome);

}  // namespace quorvel
