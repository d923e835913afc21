#include "browser/downloads/answer_rule.h"

#include "browser/common/ascii_text.h"
#include "browser/downloads/download_progress.h"

namespace quorvel {
namespace {

using Kind = AnswerVerdict::Kind;
using Problem = DownloadProblem::Kind;

std::string StatusLine(const AnswerHead& head) {
  std::string line = std::to_string(head.status);
  if (!head.status_text.empty()) line += " " + head.status_text;
  return line;
}

bool Coded(const std::string& coding) { return !coding.empty() && AsciiLower(coding) != "identity"; }

AnswerVerdict Stop(Problem kind, std::string first = {}, std::string second = {}) {
  return {Kind::kStop, {kind, std::move(first), std::move(second)}};
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsMomentary(int status) { return status == 408 || status == 429 || (status >= 500 && status <= 599); }

// The clauses that name what differs from the answer known ("length 20", "type text/html").
std::string LengthClause(const std::optional<std::uint64_t>& length) {
  return "length " + (length ? std::to_string(*length) : std::string("unknown"));
}

std::optional<std::string> TypeDifference(const std::string& known, const AnswerHead& head) {
  if (MediaType(head.content_type) == MediaType(known)) return std::nullopt;
  return "type " + (head.content_type.empty() ? std::string("none") : MediaType(head.content_type));
}

// What differs between the engine's answer and this one, or nothing.
std::optional<std::string> Difference(const EngineAnswer& engine, const AnswerHead& head,
                                      const std::optional<std::uint64_t>& length) {
  if (head.status != engine.status) return "status " + std::to_string(head.status);
  if (length != engine.length) return LengthClause(length);
  if (auto type = TypeDifference(engine.content_type, head)) return type;
  if (Coded(engine.content_encoding) || Coded(head.content_encoding)) return "coding";
  return std::nullopt;
}

}  // namespace

std::string ValidatorOf(const AnswerHead& head) {
  // A strong entity tag is quoted; a weak one (W/"...") or an unquoted value is none that If-Range takes.
  if (head.etag.starts_with('"')) return head.etag;
  return head.last_modified;
}

std::optional<bool> SameVersion(const std::string& known, const AnswerHead& head) {
  if (known.empty()) return std::nullopt;
  // Like with like: an entity tag with the answer's strong entity tag, a date with its Last-Modified.
  const bool tag = known.starts_with('"');
  const std::string& named = tag ? head.etag : head.last_modified;
  if (named.empty() || (tag && !named.starts_with('"'))) return std::nullopt;
  return named == known;
}

std::optional<DownloadProblem> JudgeRedirect(const std::string& resolved_location, int redirects_so_far) {
  const std::string scheme = AsciiLower(resolved_location.substr(0, resolved_location.find(':')));
  if (resolved_location.find(':') == std::string::npos || (scheme != "http" && scheme != "https"))
    return DownloadProblem{Problem::kBadRedirect, resolved_location};
  if (redirects_so_far >= kMostRedirects)
    return DownloadProblem{Problem::kTooManyRedirects, std::to_string(redirects_so_far + 1)};
  return std::nullopt;
}

AnswerVerdict JudgeAnswer(const AnswerQuestion& asked, const AnswerHead& head) {
  const bool first = asked.engine.has_value();
  if (IsRedirect(head.status) && !head.location.empty())
    return {Kind::kFollow, {}, {}, {}, {}, head.location};
  if (IsMomentary(head.status)) {
    if (first)
      return {Kind::kLeaveToEngine, {Problem::kAnswerDiffers, "status " + std::to_string(head.status)}};
    return {Kind::kRetry, {Problem::kServerBusy, StatusLine(head)}};
  }
  if (head.status != 200 && head.status != 206) {
    if (first)
      return {Kind::kLeaveToEngine, {Problem::kAnswerDiffers, "status " + std::to_string(head.status)}};
    return Stop(Problem::kServerRefused, StatusLine(head));
  }

  std::optional<std::uint64_t> length;
  if (head.content_length) {
    length = ParseByteCount(*head.content_length);
    if (!length) return Stop(Problem::kBadLength, *head.content_length);
  }
  if (first) {
    if (const auto difference = Difference(*asked.engine, head, length))
      return {Kind::kLeaveToEngine, {Problem::kAnswerDiffers, *difference}};
  }
  if (Coded(head.content_encoding)) return Stop(Problem::kCodedAnswer, head.content_encoding);

  AnswerVerdict verdict{Kind::kAppend};
  verdict.validator = ValidatorOf(head);
  std::uint64_t starts_at = 0;
  if (head.status == 206) {
    // Only a resume asks for a range.
    if (asked.offset == 0 || !head.content_range)
      return Stop(Problem::kUnreadableRange, head.content_range.value_or(""));
    const auto range = ParseContentRange(*head.content_range);
    if (!range) return Stop(Problem::kUnreadableRange, *head.content_range);
    // A server that honours Range but not If-Range sends the rest of another version: appended, it
    // would make a file that never was. What arrived is of no use; the whole file is asked for.
    if (SameVersion(asked.validator, head) == false) return {Kind::kAskForWhole, {Problem::kFileChanged}};
    if (range->first != asked.offset)
      return Stop(Problem::kWrongRangeStart, std::to_string(range->first), std::to_string(asked.offset));
    if (length && *length != range->last - range->first + 1)
      return Stop(Problem::kUnreadableRange, *head.content_range);
    if (asked.total && range->total != asked.total)
      return Stop(Problem::kTotalChanged, std::to_string(*asked.total),
                  range->total ? std::to_string(*range->total) : std::string("?"));
    verdict.total = range->total ? range->total : asked.total;
    verdict.end = range->last + 1;
    // The answer continues the version asked for, which stays the one known.
    if (!asked.validator.empty()) verdict.validator = asked.validator;
    starts_at = asked.offset;
  } else {
    if (!first) {
      // A whole answer in the file's place must be the file: a server that sends a sign-in page, or an
      // error page, instead would have it replace what arrived.
      if (auto type = TypeDifference(asked.type, head)) return Stop(Problem::kAnswerDiffers, *type);
      if (asked.total && length != asked.total && SameVersion(asked.validator, head) == true)
        return Stop(Problem::kAnswerDiffers, LengthClause(length));
    }
    verdict.total = length;
    verdict.end = length;
    if (asked.offset > 0) {
      verdict.kind = Kind::kStartOver;
      const bool changed = SameVersion(asked.validator, head) == false;
      verdict.problem = {changed ? Problem::kFileChanged : Problem::kRangesIgnored};
    }
  }
  if (verdict.end && *verdict.end - starts_at > asked.free_space) {
    return Stop(Problem::kNoRoom, ByteCountText(*verdict.end - starts_at), ByteCountText(asked.free_space));
  }
  return verdict;
}

}  // namespace quorvel
