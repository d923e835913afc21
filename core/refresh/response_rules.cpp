/*
 * Sorts a response head into a verdict by a chain of tests in which the first match wins, so their
 * order matters.
 */
#include "core/refresh/response_rules.h"

namespace quorvel {

ResponseDecision DecideResponse(const ResponseHead& head) {
  const int status = head.status;
  const std::string code = std::to_string(status);
  if (status == 100) return {ResponseVerdict::kPassOver, "100 Continue: the answer follows"};
  // Tested before the 2xx range, so a 201 with a Location is refused too.
  if (head.has_location) {
    return {ResponseVerdict::kRefuse,
            "status " + code + " with a Location header: redirections are not followed"};
  }
  // 304 falls through to the last return, which refuses it without calling it a redirection.
  if (status >= 300 && status <= 399 && status != 304) {
    return {ResponseVerdict::kRefuse, "status " + code + " is a redirection, which is not followed"};
  }
  // Must precede the 2xx test, which would have a body read for 204.
  if (status == 204) return {ResponseVerdict::kAcceptWithoutBody, "status 204: there is no body to read"};
  if (status >= 200 && status <= 299) return {ResponseVerdict::kAccept, "status " + code + ": accepted"};
  if (status == -1) return {ResponseVerdict::kRefuse, "the status line holds no status code"};
  if (status == 401 || status == 407) {
    return {ResponseVerdict::kRefuse, "status " + code + " asks for credentials, which are never sent"};
  }
  return {ResponseVerdict::kRefuse, "status " + code + " is refused"};
}

}  // namespace quorvel
