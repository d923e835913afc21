#pragma once

#include <string>

#include "browser/common/one_line.h"

namespace quorvel {

// Why one of the program's own transfers retries, stops, starts over or is left to the engine, with the
// values its line names (`first`, `second`: the library's words, a status, byte counts).
struct DownloadProblem {
  enum class Kind {
    kNone,
    // Tried again by itself after a pause.
    kConnectionCut,  // first: the HTTP library's words
    kStalled,        // first: the seconds without a byte
    kCannotConnect,  // first: the HTTP library's words
    kServerBusy,     // first: the status line ("503 Service Unavailable")
    // Stopped, with the data kept for Resume.
    kServerRefused,     // first: the status line
    kWrongRangeStart,   // first: the byte the answer starts at, second: the byte asked for
    kTotalChanged,      // first: the length known, second: the answer's
    kUnreadableRange,   // first: the Content-Range as sent
    kBadLength,         // first: the Content-Length as sent
    kNoRoom,            // first: the bytes still to come, second: the bytes free
    kBodyTooLong,       // first: the length declared
    kHeadTooLong,       // first: the bound
    kBadRedirect,       // first: the address it led to
    kTooManyRedirects,  // first: how many
    kCodedAnswer,       // first: the coding
    kDiskFull,
    kWriteFailed,  // first: the system's words
    kCannotPlace,  // first: the path the whole file could not take, second: the system's words
    kCertificate,  // first: the HTTP library's words
    kInterrupted,  // the program ended while it ran
    // Started over from the first byte.
    kFileChanged,
    kRangesIgnored,
    // Left to the engine, which cannot resume it; or, for a later answer that is not the file
    // accepted first, stopped.
    kNotRepeatable,  // first: the request's method
    kAnswerDiffers,  // first: what differs
  };
  Kind kind = Kind::kNone;
  std::string first = {};
  std::string second = {};

  bool operator==(const DownloadProblem&) const = default;
};

// The problem in the user's language, one clause without a full stop: "the server closed the
// connection (Connection reset by peer)".
std::string ProblemText(const DownloadProblem& problem);

}  // namespace quorvel
