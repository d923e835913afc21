#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

// How a download ended, with what its row needs to say so.
struct DownloadOutcome {
  enum class Kind {
    kSaved,          // path: the saved file
    kCancelled,      // by the user, in its row or on closing the program
    kCutShort,       // the server closed the connection before the declared length
    kNetworkFailed,  // detail: the engine's description
    kWriteFailed,    // detail: the engine's description (a full disk, a file that went away)
    kCannotCreate,   // path: the folder; detail: the system's description
    kCannotPlace,    // path: the destination; detail: the system's description; kept: the whole file
  };
  Kind kind;
  std::string path = {};
  std::string detail = {};
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total = {};
  // Where the whole file stays when it could not take the destination's place: it is the only copy.
  std::string kept = {};
};

// One line for the download's row, in the user's language. Every outcome but kSaved also says that
// nothing was saved, or where what arrived was kept.
std::string OutcomeLine(const DownloadOutcome& outcome);

}  // namespace quorvel
