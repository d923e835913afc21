#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "browser/downloads/answer_head.h"
#include "browser/downloads/download_problem.h"

namespace quorvel {

// The engine's answer that made the download: the program's own first request must be answered the
// same way, or the download is left to the engine.
struct EngineAnswer {
  int status = 200;
  std::optional<std::uint64_t> length;
  std::string content_type;
  std::string content_encoding;
};

// What a request of the program's own asked for, and what was known, when its answer's head arrives.
struct AnswerQuestion {
  std::uint64_t offset = 0;            // the temporary file's length: a resume asks from this byte on
  std::optional<EngineAnswer> engine;  // set for the first request, which repeats the engine's
  std::optional<std::uint64_t> total;  // the file's whole length as known so far
  std::string validator;               // what the request's If-Range carried; empty when it had none
  std::string type;  // the Content-Type of the answer accepted first (a later one's must match)
  std::uint64_t free_space = UINT64_MAX;  // bytes free on the temporary file's disk
};

struct AnswerVerdict {
  enum class Kind {
    kAppend,         // the body continues the temporary file at `offset`
    kStartOver,      // the body is the whole file: the temporary file is emptied first (problem: why)
    kAskForWhole,    // the body continues another version: the whole file is asked for (problem: why)
    kFollow,         // a redirect to `location`, to be asked the same way
    kRetry,          // a failure of the moment: ask again after a pause
    kStop,           // refused with the problem; what is on disk stays for Resume
    kLeaveToEngine,  // the first request's answer is not the engine's
  };
  Kind kind;
  DownloadProblem problem = {};
  std::optional<std::uint64_t> total = {};  // the file's whole length, when the answer gives it
  std::optional<std::uint64_t> end = {};    // where the body ends in the file, when the answer says
  std::string validator = {};               // what identifies this version of the file
  std::string location = {};
};

// Judges an answer's head before a byte of its body is written: a 206 must continue the file at the
// byte asked for with the total known; a 200 to the first request must be the engine's (status, length,
// type); a later 200 starts over, but only as the same file: of the type accepted first, and of the
// total known when it names the version known (a sign-in page sent in the file's place is refused);
// lengths that are impossible or exceed the free space, coded bodies and unreadable ranges are refused
// with their reason.
AnswerVerdict JudgeAnswer(const AnswerQuestion& asked, const AnswerHead& head);

// What identifies a version of the file for If-Range: its ETag when that is a strong one, else its
// Last-Modified date (a weak ETag cannot be used there); empty when it has neither.
std::string ValidatorOf(const AnswerHead& head);

// Whether an answer is of the version `known` (a validator as ValidatorOf gives it) names, compared
// like with like: an entity tag with the answer's strong ETag, a date with its Last-Modified. Nothing
// when nothing is known, or the answer names no validator of that kind.
std::optional<bool> SameVersion(const std::string& known, const AnswerHead& head);

// Whether a redirect may be followed: to http or https only, and at most kMostRedirects in a row.
inline constexpr int kMostRedirects = 10;
std::optional<DownloadProblem> JudgeRedirect(const std::string& resolved_location, int redirects_so_far);

}  // namespace quorvel
