// The rules of the program's own transfer as tables: an answer's head as it is read, what a resume's
// answer may look like, the moves of the state machine, the record kept for the next start, what a
// row says, and where a whole file goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "browser/common/certificate_key.h"
#include "browser/downloads/answer_head.h"
#include "browser/downloads/answer_rule.h"
#include "browser/downloads/download_files.h"
#include "browser/downloads/download_record.h"
#include "browser/downloads/request_referrer.h"
#include "browser/downloads/row_text.h"
#include "browser/downloads/transfer_machine.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using Problem = DownloadProblem::Kind;
using Verdict = AnswerVerdict::Kind;

// Feeds the lines to a HeadReader one at a time until it answers something other than kMore, then
// returns what it gathered. `last` receives the step that ended the loop, or kMore when the lines
// ran out first, so a test can tell a complete head from an unfinished one.
AnswerHead Read(const std::vector<std::string>& lines, std::size_t limit = 64 * 1024,
                HeadReader::Step* last = nullptr) {
  HeadReader reader(limit);
  HeadReader::Step step = HeadReader::Step::kMore;
  for (const std::string& line : lines) {
    step = reader.Line(line);
    // Lines after the deciding step are not offered to the reader. The blank line of an interim
    // answer must therefore give kMore: were it taken for the end, the loop would stop there and
    // the head would carry status 100.
    if (step != HeadReader::Step::kMore) break;
  }
  if (last) *last = step;
  return reader.Head();
}

TEST(HeadReader, ReadsTheFinalAnswersHeadersPassingInterimAnswersOver) {
  HeadReader::Step step;
  // The head mixes several reading rules: header names match in any case, spaces around a value
  // are trimmed, the ETag of the 100 answer does not leak into the 206, and of two ETags in one
  // answer the first is kept.
  const AnswerHead head =
      Read({"HTTP/1.1 100 Continue\r\n", "ETag: \"interim\"\r\n", "\r\n", "HTTP/1.1 206 Partial Content\r\n",
            "content-range:  bytes 5-9/10 \r\n", "Content-Length: 5\r\n", "ETag: \"a\"\r\n",
            "ETag: \"second\"\r\n", "Last-Modified: Tue, 15 Dec 2026 10:00:00 GMT\r\n", "Location: /x\r\n",
            "\r\n"},
           64 * 1024, &step);
  EXPECT_EQ(step, HeadReader::Step::kComplete);
  EXPECT_EQ(head.status, 206);
  EXPECT_EQ(head.status_text, "Partial Content");
  EXPECT_EQ(head.content_range, "bytes 5-9/10");
  EXPECT_EQ(head.content_length, "5");
  EXPECT_EQ(head.etag, "\"a\"");
  EXPECT_EQ(head.location, "/x");
  // An HTTP/2 status line has no minor version and no reason phrase, and its status must still be
  // read.
  EXPECT_EQ(Read({"HTTP/2 200\r\n", "\r\n"}).status, 200);
  // Headers without end are cut off at the bound.
  Read({"HTTP/1.1 200 OK\r\n", std::string(100, 'x') + "\r\n"}, 64, &step);
  // The status line takes 17 of the 64 bytes allowed. The next line is 102 bytes with its line
  // end, so the bound is passed in the middle of the headers, before any blank line.
  EXPECT_EQ(step, HeadReader::Step::kTooLong);
}

// Both ends of a byte range are inclusive, so the last byte must lie below the total: 5-9 fits a
// file of 10 bytes, whose last byte is 9, but not one of 9. A total of `*` is readable and comes
// back as no total, while a `*` in place of the range itself is refused.
TEST(ParseContentRange, ReadsByteRangesAndRefusesTheRest) {
  const struct {
    const char* value;
    bool read;
    std::uint64_t first = 0, last = 0;
    std::optional<std::uint64_t> total = std::nullopt;
  } cases[] = {
      {"bytes 0-99/200", true, 0, 99, 200},
      {"Bytes 100-199/*", true, 100, 199, std::nullopt},
      {"bytes 5-9/10", true, 5, 9, 10},
      {"bytes 5-9/9", false},   // ends past the total
      {"bytes 9-5/10", false},  // backwards
      {"bytes */10", false},
      {"bytes -5-9/10", false},
      {"items 0-1/2", false},
      {"bytes 0-1", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto range = ParseContentRange(c.value);
    // A wrong has_value ends the test here, so the comparisons below do not dereference an empty
    // range. Rows that expect a refusal stop at the next line, which is why they can leave their
    // numbers out.
    ASSERT_EQ(range.has_value(), c.read) << c.value;
    if (!range) continue;
    EXPECT_EQ(range->first, c.first) << c.value;
    EXPECT_EQ(range->last, c.last) << c.value;
    EXPECT_EQ(range->total, c.total) << c.value;
  }
}

// Builds an answer whose ETag and type default to those the questions below expect, so that a row
// names only what it wants to differ. Length and range stay text, as they came from the server,
// which lets a row pass a value such as "-1".
AnswerHead Head(int status, std::optional<std::string> length, std::optional<std::string> range = {},
                std::string etag = "\"v1\"", std::string type = "application/octet-stream") {
  AnswerHead head;
  head.status = status;
  head.content_length = std::move(length);
  head.content_range = std::move(range);
  head.etag = std::move(etag);
  head.content_type = std::move(type);
  return head;
}

TEST(JudgeAnswer, AResumesAnswerContinuesTheFileOrIsRefusedWithItsReason) {
  const std::string type = "application/octet-stream";
  // A resume from byte 1000 of a 5000-byte file whose version is known by a strong ETag. It has no
  // engine answer to compare with, so the answer is held against the total, the validator and the
  // type. The last value is the free disk space.
  const AnswerQuestion resume{1000, std::nullopt, 5000, "\"v1\"", type, 1u << 30};
  const EngineAnswer engine{200, 5000, type, ""};
  // The first request carries the engine's own answer and no validator. A difference from that
  // answer gives kLeaveToEngine, where the same kind of difference in a resume gives kStop.
  const AnswerQuestion first{0, engine, 5000, "", "", 1u << 30};
  // A version known by its date: the server sent no strong ETag.
  AnswerQuestion by_date = resume;
  by_date.validator = "Tue, 15 Dec 2026 10:00:00 GMT";
  // The ETag is left empty so that only the date can tell one version from another. The range and
  // the length are right for a resume from byte 1000.
  const auto Dated = [](int status, std::string date) {
    AnswerHead head = Head(status, "4000", "bytes 1000-4999/5000", "");
    head.last_modified = std::move(date);
    return head;
  };
  // Asked again from the first byte: a kept download of which nothing had arrived.
  const AnswerQuestion again{0, std::nullopt, 5000, "", type, 1u << 30};
  // Apart from its coding this is the very 206 that is accepted in the first row, so the refusal
  // can come from the Content-Encoding alone.
  AnswerHead coded = Head(206, "4000", "bytes 1000-4999/5000");
  coded.content_encoding = "gzip";
  AnswerHead moved = Head(302, "0");
  moved.location = "http://mirror.example/client.exe";
  // The version is weighed before the length: a 200 of 20 bytes stops the download when its ETag
  // is still "v1", but starts it over when the ETag is "v2", since a new version may have any
  // size. The length of a 206 must equal its range: 1000-4999 is 4000 bytes, so a Content-Length
  // of 10 is refused. In the disk row those 4000 bytes meet 3999 free ones, one too few, and both
  // amounts are shown as 3.9 KB.
  const struct {
    const char* what;
    AnswerQuestion asked;
    AnswerHead head;
    Verdict kind;
    DownloadProblem problem;
  } cases[] = {
      {"206 from the byte asked", resume, Head(206, "4000", "bytes 1000-4999/5000"), Verdict::kAppend, {}},
      {"206 of a part of the rest", resume, Head(206, "1000", "bytes 1000-1999/5000"), Verdict::kAppend, {}},
      {"200 of the same version", resume, Head(200, "5000"), Verdict::kStartOver, {Problem::kRangesIgnored}},
      {"200 of another version",
       resume,
       Head(200, "5000", {}, "\"v2\""),
       Verdict::kStartOver,
       {Problem::kFileChanged}},
      // A sign-in page sent in the file's place: nothing of the file is emptied for it.
      {"200 of a page instead of the file",
       resume,
       Head(200, "20", {}, "", "text/html; charset=utf-8"),
       Verdict::kStop,
       {Problem::kAnswerDiffers, "type text/html"}},
      {"200 of a page instead of the file, asked from the first byte",
       again,
       Head(200, "20", {}, "", "text/html"),
       Verdict::kStop,
       {Problem::kAnswerDiffers, "type text/html"}},
      {"200 of the same version with another length",
       resume,
       Head(200, "20"),
       Verdict::kStop,
       {Problem::kAnswerDiffers, "length 20"}},
      {"200 of another version with another length",
       resume,
       Head(200, "20", {}, "\"v2\""),
       Verdict::kStartOver,
       {Problem::kFileChanged}},
      // A server that honours Range but not If-Range, for a file rebuilt at the same length.
      {"206 of another version",
       resume,
       Head(206, "4000", "bytes 1000-4999/5000", "\"v2\""),
       Verdict::kAskForWhole,
       {Problem::kFileChanged}},
      {"206 of another date",
       by_date,
       Dated(206, "Wed, 16 Dec 2026 10:00:00 GMT"),
       Verdict::kAskForWhole,
       {Problem::kFileChanged}},
      {"206 of the date asked for",
       by_date,
       Dated(206, "Tue, 15 Dec 2026 10:00:00 GMT"),
       Verdict::kAppend,
       {}},
      // Like with like: a date says nothing of a version known by its ETag, nor a weak ETag.
      {"206 that names its date only",
       resume,
       Dated(206, "Wed, 16 Dec 2026 10:00:00 GMT"),
       Verdict::kAppend,
       {}},
      {"206 with a weak ETag",
       resume,
       Head(206, "4000", "bytes 1000-4999/5000", "W/\"v2\""),
       Verdict::kAppend,
       {}},
      {"206 from another byte",
       resume,
       Head(206, "4010", "bytes 990-4999/5000"),
       Verdict::kStop,
       {Problem::kWrongRangeStart, "990", "1000"}},
      {"206 of another total",
       resume,
       Head(206, "4000", "bytes 1000-4999/6000"),
       Verdict::kStop,
       {Problem::kTotalChanged, "5000", "6000"}},
      {"206 whose length is not its range's",
       resume,
       Head(206, "10", "bytes 1000-4999/5000"),
       Verdict::kStop,
       {Problem::kUnreadableRange, "bytes 1000-4999/5000"}},
      {"206 without a range", resume, Head(206, "4000"), Verdict::kStop, {Problem::kUnreadableRange, ""}},
      {"a negative length", resume, Head(200, "-1"), Verdict::kStop, {Problem::kBadLength, "-1"}},
      {"a coded body", resume, coded, Verdict::kStop, {Problem::kCodedAnswer, "gzip"}},
      {"more than the disk has",
       AnswerQuestion{1000, std::nullopt, 5000, "\"v1\"", type, 3999},
       Head(206, "4000", "bytes 1000-4999/5000"),
       Verdict::kStop,
       {Problem::kNoRoom, "3.9 KB", "3.9 KB"}},
      {"416 otherwise", resume, Head(416, "0"), Verdict::kStop, {Problem::kServerRefused, "416"}},
      {"503", resume, Head(503, "0"), Verdict::kRetry, {Problem::kServerBusy, "503"}},
      {"404", resume, Head(404, "0"), Verdict::kStop, {Problem::kServerRefused, "404"}},
      {"a redirect", resume, moved, Verdict::kFollow, {}},
      {"the first answer, as the engine's", first, Head(200, "5000"), Verdict::kAppend, {}},
      {"the first answer, of a type with parameters",
       first,
       Head(200, "5000", {}, "", "Application/Octet-Stream; x=1"),
       Verdict::kAppend,
       {}},
      {"the first answer, another length",
       first,
       Head(200, "5001"),
       Verdict::kLeaveToEngine,
       {Problem::kAnswerDiffers, "length 5001"}},
      {"the first answer, without a length",
       first,
       Head(200, std::nullopt),
       Verdict::kLeaveToEngine,
       {Problem::kAnswerDiffers, "length unknown"}},
      {"the first answer, another type",
       first,
       Head(200, "5000", {}, "", "text/html"),
       Verdict::kLeaveToEngine,
       {Problem::kAnswerDiffers, "type text/html"}},
      {"the first answer, another status",
       first,
       Head(500, "0"),
       Verdict::kLeaveToEngine,
       {Problem::kAnswerDiffers, "status 500"}},
  };
  for (const auto& c : cases) {
    const AnswerVerdict verdict = JudgeAnswer(c.asked, c.head);
    EXPECT_EQ(verdict.kind, c.kind) << c.what;
    // The problem is compared for accepted answers too: an append must come with an empty one.
    EXPECT_EQ(verdict.problem, c.problem) << c.what << ": " << ProblemText(verdict.problem);
  }
  // What an accepted answer makes known.
  const AnswerVerdict partial = JudgeAnswer(resume, Head(206, "1000", "bytes 1000-1999/5000"));
  // The range's last byte, 1999, is inclusive, while `end` is the position after it, where the
  // next request would start. The total stays 5000, so the file is not taken for whole at 2000.
  EXPECT_EQ(partial.end, 2000u);
  EXPECT_EQ(partial.total, 5000u);
  EXPECT_EQ(partial.validator, "\"v1\"");
  AnswerHead weak = Head(200, "5000", {}, "W/\"weak\"");
  weak.last_modified = "Tue, 15 Dec 2026 10:00:00 GMT";
  EXPECT_EQ(ValidatorOf(weak), "Tue, 15 Dec 2026 10:00:00 GMT") << "a weak ETag cannot go into If-Range";
  weak.etag = "unquoted";
  EXPECT_EQ(ValidatorOf(weak), "Tue, 15 Dec 2026 10:00:00 GMT") << "nor a value that is no entity tag";
}

// The second argument counts the redirects already followed. With 9 behind it the tenth is
// allowed; with 10 the next would be the eleventh, and the problem names that number. An empty
// result means the redirect may be followed.
TEST(JudgeRedirect, FollowsToWebAddressesOnlyAndNotWithoutEnd) {
  EXPECT_EQ(JudgeRedirect("https://cdn.example/a", 0), std::nullopt);
  EXPECT_EQ(JudgeRedirect("HTTP://cdn.example/a", 9), std::nullopt);
  EXPECT_EQ(JudgeRedirect("ftp://cdn.example/a", 0),
            (DownloadProblem{Problem::kBadRedirect, "ftp://cdn.example/a"}));
  EXPECT_EQ(JudgeRedirect("file:///etc/passwd", 0),
            (DownloadProblem{Problem::kBadRedirect, "file:///etc/passwd"}));
  EXPECT_EQ(JudgeRedirect("https://cdn.example/a", 10), (DownloadProblem{Problem::kTooManyRedirects, "11"}));
}

TEST(RequestReferrer, IsThePageToItsOwnOriginItsOriginToAnotherAndNothingOffHttps) {
  // Two addresses share an origin when scheme, host and port agree, with the host compared in any
  // case and a missing port read as the scheme's default. So `SITE.example:443` under https is the
  // page's own site and gets the full address, while port 8080 against plain http's 80 makes
  // another origin and gets the site only.
  const struct {
    const char* referrer;
    const char* request;
    const char* sent;
  } cases[] = {
      {"https://site.example/page?token=1", "https://site.example/get/client.exe",
       "https://site.example/page?token=1"},
      {"https://site.example/page", "https://SITE.example:443/client.exe", "https://site.example/page"},
      // A redirect to a mirror: only the site, not the page and its token.
      {"https://site.example/page?token=1", "https://cdn.example/client.exe", "https://site.example/"},
      {"http://site.example:8080/page?token=1", "http://site.example/client.exe",
       "http://site.example:8080/"},
      {"http://site.example/page", "https://site.example/client.exe", "http://site.example/"},
      {"http://[::1]:8080/page", "http://[::1]:8081/client.exe", "http://[::1]:8080/"},
      // From https to plain http nothing goes, as the line would show it to anyone on the way.
      {"https://site.example/page?token=1", "http://site.example/client.exe", ""},
      {"https://site.example/page", "http://mirror.example/client.exe", ""},
      {"", "https://cdn.example/client.exe", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RequestReferrer(c.referrer, c.request), c.sent) << c.referrer << " to " << c.request;
}

// Two pauses mean that the third failure in a row stops the download. No test here sleeps for
// them: the machine only returns the pause, and the test calls RetryDue itself.
TransferTimings Timings() {
  TransferTimings timings;
  timings.retry_pauses = {1s, 2s};
  return timings;
}

// Its length and type agree with Head(200, "100"), which therefore passes as the first answer.
// Changing either here would turn the first answers below into kLeaveToEngine.
const EngineAnswer kEngine{200, 100, "application/octet-stream", ""};

// A download an earlier run kept: 100 bytes of version "v1", paused or stopped.
DownloadRecord Kept(bool paused, DownloadProblem problem = {}) {
  // The record does not say how many bytes are on disk; the tests pass that number to Resume. The
  // validator and the type match the defaults of Head, so a plain Head(206, ...) counts as the
  // same version.
  DownloadRecord record;
  record.url = "http://a.example/f";
  record.total = 100;
  record.validator = "\"v1\"";
  record.type = kEngine.content_type;
  record.paused = paused;
  record.problem = std::move(problem);
  return record;
}

TEST(TransferMachine, OneRequestAtATimeWritesTheFile) {
  TransferMachine machine("http://a.example/f", Timings(), kEngine);
  const TransferSteps start = machine.Start(0);
  ASSERT_TRUE(start.begin);
  EXPECT_TRUE(start.begin->first);
  const int first = start.begin->id;
  // Paused before its answer, then resumed: the next request waits for the first to have ended.
  EXPECT_TRUE(machine.Pause().abort_attempt);
  // Resume is remembered rather than acted on: the state is already kConnecting, but no request
  // may begin while the aborted one could still write to the same file. The begin comes out of
  // AttemptEnded below.
  EXPECT_FALSE(machine.Resume(0).begin);
  EXPECT_EQ(machine.State(), TransferState::kConnecting);
  const TransferSteps after = machine.AttemptEnded(first, {AttemptEnd::Kind::kAborted, {}, 0, 0});
  ASSERT_TRUE(after.begin);
  EXPECT_NE(after.begin->id, first);
  // A late word from the first request changes nothing.
  AnswerHead head = Head(200, "100");
  // The id decides which request is heard. The same head is refused under the old id and accepted
  // under the new one, so a late answer cannot start a second writer.
  EXPECT_FALSE(machine.HeadArrived(first, head, 1u << 30).accept);
  EXPECT_TRUE(machine.HeadArrived(after.begin->id, head, 1u << 30).accept);
  EXPECT_EQ(machine.State(), TransferState::kReceiving);
}

TEST(TransferMachine, CutsAreRetriedWithGrowingPausesProgressStartsTheCountAgainThenItStops) {
  TransferMachine machine("http://a.example/f", Timings(), kEngine);
  int id = machine.Start(0).begin->id;
  // The answer has to be accepted first, for two reasons: a failure before the first answer leaves
  // the download to the engine instead of retrying, and this head supplies the "v1" that the retry
  // sends as If-Range.
  ASSERT_TRUE(machine.HeadArrived(id, Head(200, "100"), 1u << 30).accept);
  // The lambda holds `id` by reference, so each cut ends the request begun last; `id` must be
  // updated after every RetryDue. The same number is passed twice, and a repeated cut(10) still
  // counts as no progress, so what matters is that the file has grown since the cut before.
  const auto cut = [&](std::uint64_t on_disk) {
    return machine.AttemptEnded(id, {AttemptEnd::Kind::kCut, "reset", on_disk, on_disk});
  };
  EXPECT_EQ(cut(10).wait, 1s);
  EXPECT_EQ(machine.State(), TransferState::kWaitingToRetry);
  // RetryDue stands for the timer running out. It takes the size of the file at that moment, and
  // the new request starts at that byte.
  TransferSteps next = machine.RetryDue(10);
  ASSERT_TRUE(next.begin);
  EXPECT_EQ(next.begin->offset, 10u);
  EXPECT_EQ(next.begin->if_range, "\"v1\"");
  id = next.begin->id;
  // Nothing more came: the second pause.
  EXPECT_EQ(cut(10).wait, 2s);
  id = machine.RetryDue(10).begin->id;
  // More came: the count starts again.
  EXPECT_EQ(cut(20).wait, 1s);
  id = machine.RetryDue(20).begin->id;
  EXPECT_EQ(cut(20).wait, 2s);
  id = machine.RetryDue(20).begin->id;
  // The cut at 20 that showed progress used the 1 s pause and the next one the 2 s pause. This
  // third cut at the same byte finds no pause left, so no wait is returned and the machine stops
  // with the last cut as its problem.
  EXPECT_FALSE(cut(20).wait);
  EXPECT_EQ(machine.State(), TransferState::kStopped);
  EXPECT_EQ(machine.Problem(), (DownloadProblem{Problem::kConnectionCut, "reset"}));
  // Running out of pauses is not final: a Resume begins a request again.
  EXPECT_TRUE(machine.Resume(20).begin);
}

TEST(TransferMachine, TheFirstAnswerThatIsNotTheEnginesLeavesItToTheEngine) {
  TransferMachine machine("http://a.example/f", Timings(), kEngine);
  const int id = machine.Start(0).begin->id;
  // One byte less than the engine's 100 is enough. Both steps are set, since the program's own
  // request must also end when the engine takes over.
  const TransferSteps steps = machine.HeadArrived(id, Head(200, "99"), 1u << 30);
  EXPECT_TRUE(steps.leave_to_engine);
  EXPECT_TRUE(steps.abort_attempt);
  EXPECT_EQ(machine.State(), TransferState::kLeftToEngine);
  // A cut of the first request, before its answer, too: the engine has the answer.
  TransferMachine cut("http://a.example/f", Timings(), kEngine);
  const int other = cut.Start(0).begin->id;
  EXPECT_TRUE(cut.AttemptEnded(other, {AttemptEnd::Kind::kCannotConnect, "refused", 0, 0}).leave_to_engine);
}

TEST(TransferMachine, AKeptDownloadWhoseFileIsWholeIsPlacedWithoutARequest) {
  TransferMachine machine(Kept(false, {Problem::kInterrupted}), Timings());
  EXPECT_EQ(machine.State(), TransferState::kStopped);
  // The size on disk equals the recorded total of 100, so there is nothing left to ask for. The
  // machine returns `place` instead of `begin`, and is done only once the caller reports back
  // through Placed.
  const TransferSteps steps = machine.Resume(100);
  EXPECT_TRUE(steps.place);
  EXPECT_FALSE(steps.begin);
  machine.Placed();
  EXPECT_EQ(machine.State(), TransferState::kDone);
}

TEST(TransferMachine, ARedirectIsAskedTheSameWayAndAFinishedRangeAsksForTheRest) {
  TransferMachine machine(Kept(true), Timings());
  int id = machine.Resume(40).begin->id;
  AnswerHead moved = Head(302, "0");
  moved.location = "http://b.example/f";
  const TransferSteps follow = machine.HeadArrived(id, moved, 1u << 30);
  EXPECT_TRUE(follow.abort_attempt);
  EXPECT_FALSE(follow.begin) << "asked before the redirect's own request ended";
  // The redirect left the 40 bytes on disk untouched, so the request to the new address continues
  // from there.
  const TransferSteps next = machine.AttemptEnded(id, {AttemptEnd::Kind::kAborted, {}, 40, 0});
  ASSERT_TRUE(next.begin);
  EXPECT_EQ(next.begin->url, "http://b.example/f");
  EXPECT_EQ(next.begin->offset, 40u);
  id = next.begin->id;
  // The server may send less than the rest: 40-49 is 10 bytes and ends at 50 of 100. When that
  // request finishes, the machine sees the file is still short and begins another at byte 50 by
  // itself.
  const TransferSteps accepted = machine.HeadArrived(id, Head(206, "10", "bytes 40-49/100"), 1u << 30);
  ASSERT_TRUE(accepted.accept);
  EXPECT_EQ(accepted.accept->end, 50u);
  const TransferSteps rest = machine.AttemptEnded(id, {AttemptEnd::Kind::kFinished, {}, 50, 10});
  ASSERT_TRUE(rest.begin);
  EXPECT_EQ(rest.begin->url, "http://a.example/f") << "each request starts at the download's address";
  EXPECT_EQ(rest.begin->offset, 50u);
}

TEST(TransferMachine, ARangeOfAnotherVersionAsksForTheWholeFileWhoseAnswerReplacesWhatIsOnDisk) {
  TransferMachine machine(Kept(true), Timings());
  const int id = machine.Resume(40).begin->id;
  const TransferSteps refused =
      machine.HeadArrived(id, Head(206, "60", "bytes 40-99/100", "\"v2\""), 1u << 30);
  EXPECT_TRUE(refused.abort_attempt);
  EXPECT_FALSE(refused.accept);
  // The 40 bytes on disk belong to the old version, so the next request starts at 0 although the
  // file is not empty. It carries no If-Range, because no range is asked for.
  const TransferSteps whole = machine.AttemptEnded(id, {AttemptEnd::Kind::kAborted, {}, 40, 0});
  ASSERT_TRUE(whole.begin);
  EXPECT_EQ(whole.begin->offset, 0u);
  EXPECT_EQ(whole.begin->if_range, "");
  // The new version is shorter than what is on disk: the file is emptied before its body is written.
  const TransferSteps accepted =
      machine.HeadArrived(whole.begin->id, Head(200, "30", {}, "\"v2\""), 1u << 30);
  ASSERT_TRUE(accepted.accept);
  EXPECT_TRUE(accepted.accept->start_over);
  EXPECT_EQ(machine.StartedOver().kind, Problem::kFileChanged);
  EXPECT_EQ(machine.Total(), 30u);
  EXPECT_EQ(machine.Validator(), "\"v2\"");
}

TEST(DownloadRecord, KeepsEveryValueWhateverItHoldsAndRefusesADamagedFile) {
  DownloadRecord record;
  // The address already contains a percent escape. It must come back as written, not decoded to
  // the letter it stands for.
  record.url = "http://a.example/get?id=7&x=%41";
  record.referrer = "http://a.example/page";
  record.user_agent = "Mozilla/5.0 (X11; Linux x86_64)";
  // A line break inside a value would split a record kept as lines, so the name, the destination
  // and the part path all carry one, along with characters outside ASCII.
  record.name = "登录器\n.exe";
  record.destination = "/home/u/Downloads/登录器\n.exe";
  record.part = record.destination + ".part";
  record.replace = true;
  // 6442450944 bytes, more than 32 bits can hold.
  record.total = 2147483648ull * 3;
  record.validator = "\"abc\"";
  record.type = "application/x-msdownload";
  record.problem = {Problem::kAnswerDiffers, "type text/html"};
  const std::string text = EncodeRecord(record);
  // The three line breaks inside the values must not add to this count. A value written unescaped
  // would raise it above 15.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15) << text;
  EXPECT_EQ(DecodeRecord(text), record);
  // The second round takes the opposite of the optional values: paused, no known total and no
  // problem. An absent total must come back absent, not as zero.
  record.paused = true;
  record.total.reset();
  record.problem = {};
  EXPECT_EQ(DecodeRecord(EncodeRecord(record)), record);

  const std::string good = EncodeRecord(record);
  // In turn: an empty file, a foreign first line, a record that lost its last line break as after
  // a cut-off write, a total that is no number, and an escape broken off after one digit. One bad
  // line refuses the whole record, even after a good one.
  for (const std::string& damaged :
       {std::string(), std::string("something else\n"), good.substr(0, good.size() - 1),
        good + "total twelve\n", good + "url bad%4\n"}) {
    EXPECT_EQ(DecodeRecord(damaged), std::nullopt) << damaged;
  }
  DownloadRecord without_files = record;
  // Encoding does not check the record, so this text is well formed. It is decoding that refuses a
  // record without the path of its part file.
  without_files.part.clear();
  EXPECT_EQ(DecodeRecord(EncodeRecord(without_files)), std::nullopt);
}

TEST(RowLine, SaysTheStateTheAmountTheRateAndTheTimeLeft) {
  using Phase = RowFacts::Phase;
  const std::uint64_t mb = 1024 * 1024;
  // The time left is the missing amount divided by the rate, rounded up: 188 MB at 5 MB/s is 37.6
  // s, shown as 38 s; at 1 MB/s it is 188 s, shown as 4 min; 1988 MB at 0.25 MB/s is 7952 s, shown
  // as 2 h 13 min. Without a total or a rate there is no time to show, and without a rate the line
  // ends after the amounts.
  const struct {
    RowFacts facts;
    const char* line;
  } cases[] = {
      {{Phase::kRunning, 12 * mb, 200 * mb, 5.0 * mb}, "12.0 MB of 200.0 MB, 5.0 MB/s, 38 s left"},
      {{Phase::kRunning, 12 * mb, 200 * mb, 1.0 * mb}, "12.0 MB of 200.0 MB, 1.0 MB/s, 4 min left"},
      {{Phase::kRunning, 12 * mb, 2000 * mb, 0.25 * mb}, "12.0 MB of 1.95 GB, 256.0 KB/s, 2 h 13 min left"},
      {{Phase::kRunning, 12 * mb, std::nullopt, 5.0 * mb}, "12.0 MB of unknown size, 5.0 MB/s"},
      {{Phase::kRunning, 12 * mb, 200 * mb, std::nullopt}, "12.0 MB of 200.0 MB"},
      {{Phase::kRunning, 12 * mb, 200 * mb, std::nullopt, {}, {Problem::kFileChanged}},
       "12.0 MB of 200.0 MB; started over: the file changed on the server"},
      {{Phase::kConnecting, 12 * mb, 200 * mb}, "Connecting: 12.0 MB of 200.0 MB"},
      {{Phase::kPaused, 12 * mb, 200 * mb}, "Paused: 12.0 MB of 200.0 MB"},
      {{Phase::kWaiting, 12 * mb, 200 * mb, std::nullopt, {Problem::kStalled, "30"}, {}, 4},
       "Resuming in 4 s (no data came for 30 s): 12.0 MB of 200.0 MB"},
      {{Phase::kStopped, 12 * mb, 200 * mb, std::nullopt, {Problem::kDiskFull}},
       "Stopped (the disk is full): 12.0 MB of 200.0 MB kept"},
      {{Phase::kEngineRunning, 12 * mb, 200 * mb, std::nullopt, {Problem::kNotRepeatable, "POST"}},
       "12.0 MB of 200.0 MB; cannot be resumed: the site sent it for a form (POST)"},
  };
  for (const auto& c : cases) EXPECT_EQ(RowLine(c.facts), c.line);
}

TEST(SubjectPublicKeyInfo, IsTheKeyOfARealCertificateAndNothingOfOtherBytes) {
  test_support::TempDirectory dir;
  // The openssl program makes a throwaway certificate and also extracts its public key as DER, so
  // the expected bytes come from another implementation than the one under test.
  const std::string made =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=quorvel-test -keyout " + dir.path() +
      "key.pem -outform DER -out " + dir.path() +
      "cert.der 2>/dev/null && "
      "openssl x509 -inform DER -in " +
      dir.path() +
      "cert.der -noout -pubkey | "
      "openssl pkey -pubin -outform DER -out " +
      dir.path() + "key.der";
  ASSERT_EQ(std::system(made.c_str()), 0);
  std::string certificate, key;
  ASSERT_TRUE(test_support::ReadWholeFile(dir.path() + "cert.der", certificate));
  ASSERT_TRUE(test_support::ReadWholeFile(dir.path() + "key.der", key));
  EXPECT_EQ(SubjectPublicKeyInfo(certificate), key);
  // Cut short anywhere, or longer than itself, it is no certificate.
  for (std::size_t cut = 0; cut < certificate.size(); cut += 97)
    EXPECT_EQ(SubjectPublicKeyInfo(std::string_view(certificate).substr(0, cut)), std::nullopt) << cut;
  // One byte more leaves every field intact, but the certificate's outer length no longer covers
  // all the bytes given.
  EXPECT_EQ(SubjectPublicKeyInfo(certificate + '\0'), std::nullopt);
  // The length of each field before the key one byte longer or shorter, the certificate's own length
  // left as it is: the walk over the fields goes astray, and finds the key or nothing, never other bytes.
  const test_support::ProgramRun parsed = test_support::RunProgram(
      "/usr/bin/openssl", {"asn1parse", "-inform", "DER", "-in", dir.path() + "cert.der"});
  ASSERT_EQ(parsed.exit_code, 0) << parsed.err;
  // The key's position in the certificate marks where the walk below ends: fields from there on
  // are left alone.
  const std::size_t key_at = certificate.find(key);
  ASSERT_NE(key_at, std::string::npos);
  std::istringstream lines(parsed.out);
  int fields = 0, found_nothing = 0;
  for (std::string line; std::getline(lines, line);) {
    std::size_t offset = 0, header = 0;
    // Each line of asn1parse starts with an element's offset, its depth and the length of its
    // header. Depth 2 picks the direct fields of the certificate's signed part; deeper elements
    // and those from the key onwards are skipped.
    if (std::sscanf(line.c_str(), " %zu:d=2 hl=%zu", &offset, &header) != 2 || offset >= key_at) continue;
    ++fields;
    for (const int change : {-1, 1}) {
      std::string damaged = certificate;
      // The last byte of a DER header is the lowest byte of the field's length, in the short and
      // the long form alike. A field at offset 8 with a 2-byte header, for example, has it at 9.
      damaged[offset + header - 1] = static_cast<char>(damaged[offset + header - 1] + change);
      const auto found = SubjectPublicKeyInfo(damaged);
      EXPECT_TRUE(!found || *found == key)
          << "the field at " << offset << ", its length changed by " << change;
      found_nothing += !found;
    }
  }
  // Guards the loop itself: if the output of asn1parse no longer matched the pattern, no field
  // would be tried and the expectations inside would pass unchecked.
  EXPECT_EQ(fields, 6) << "version, serial number, signature, issuer, validity, subject:\n" << parsed.out;
  // At least one of the twelve damaged copies must be refused; otherwise the changed lengths would
  // not have been looked at.
  EXPECT_GT(found_nothing, 0);
  EXPECT_EQ(SubjectPublicKeyInfo("not a certificate"), std::nullopt);
}

TEST(PlaceWholeFile, ReplacesOnlyWhatTheUserChoseToReplace) {
  test_support::TempDirectory dir;
  const std::string destination = dir.path() + "client.tar.gz";
  test_support::WriteWholeFile(destination, "the user's");
  test_support::WriteWholeFile(destination + ".part", "new");
  // The destination exists and was not chosen for replacement, so the file gets the next free
  // name. The number goes before the last extension only, which gives `client.tar (2).gz`.
  const PlacedFile beside = PlaceWholeFile(destination + ".part", destination, /*replace=*/false);
  EXPECT_EQ(beside.error, 0);
  EXPECT_EQ(beside.path, dir.path() + "client.tar (2).gz");
  std::string bytes;
  ASSERT_TRUE(test_support::ReadWholeFile(destination, bytes));
  EXPECT_EQ(bytes, "the user's");
  // The first part file has become the numbered one, so the second call needs a new one.
  test_support::WriteWholeFile(destination + ".part", "newer");
  EXPECT_EQ(PlaceWholeFile(destination + ".part", destination, /*replace=*/true).path, destination);
  ASSERT_TRUE(test_support::ReadWholeFile(destination, bytes));
  EXPECT_EQ(bytes, "newer");
  // A leading dot does not begin an extension, so the number goes at the end. In the next line the
  // only dot belongs to the folder and must not be taken for the file's.
  EXPECT_EQ(NumberedName("/d/.hidden", 3), "/d/.hidden (3)");
  EXPECT_EQ(NumberedName("/d.x/name", 2), "/d.x/name (2)");
}

}  // namespace
}  // namespace quorvel
