#pragma once

#include <string>

#include "core/refresh/response_head_parser.h"

namespace quorvel {

enum class ResponseVerdict {
  kPassOver,           // 100: the real answer follows
  kAccept,             // the body becomes the list file
  kAcceptWithoutBody,  // 204: accepted, but there is no body to read
  kRefuse,             // nothing of it reaches the list file
};

struct ResponseDecision {
  ResponseVerdict verdict;
  std::string reason;  // a short English explanation, for the publisher's check tool
};

// What the refresh does with a response, from its head alone. A redirection is never followed and no
// credentials are ever sent, so both are refusals.
ResponseDecision DecideResponse(const ResponseHead& head);

}  // namespace quorvel
