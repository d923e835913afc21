// The refresh against a scripted server on loopback: one table of server answers and what each leaves
// behind (outcome, online, list file), then the waits, the lock and the file-system failures.
#include "core/refresh/list_refresh.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "core/common/program_dir.h"
#include "core/refresh/http_request.h"
#include "core/refresh/list_exchange.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/refresh_waits.h"
#include "tests/support/scripted_stream.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using test_support::ChunkedHead;
using test_support::Close;
using test_support::FileExists;
using test_support::LoopbackHttpServer;
using test_support::OkWithLength;
using test_support::Pause;
using test_support::ReadWholeFile;
using test_support::ScriptedStream;
using test_support::Send;
using test_support::ServerScript;
using test_support::ServerStep;
using test_support::TempDirectory;
using test_support::Waits;

// Only the file name, in spite of the constant's name: each use puts directory.path() in front of
// it.
const std::string kListPath = std::string(kListFileName);

// A list as the publisher writes it: GBK names, CRLF lines, a comment.
const std::string kList =
    ";\xC1\xD0\xB1\xED\r\n"
    "\xCB\xBD\xB7\xFE\xB7\xA2\xB2\xBC=http://example.org/=0=1\r\n"
    "Forum=http://forum.example.org/=1=0\r\n"
    "\r\n";

// Chunk sizes are written in hexadecimal without a prefix. The "chunked" case sends 16 of the 80
// bytes of kList under the literal size "10" and the other 64 under Hex(64), which is "40".
std::string Hex(std::size_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%zx", value);
  return text;
}

// The multiplier alone would repeat every 256 bytes, so a swapped or repeated block could go
// unnoticed. Adding i / 251 shifts the pattern by one every 251 bytes: index 0 gives 0, index 1
// gives 131, index 2 gives 262 & 0xFF = 6, and index 251 gives 113 + 1 = 114.
std::string Blob(std::size_t size) {
  std::string blob(size, '\0');
  for (std::size_t i = 0; i < size; ++i) blob[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return blob;
}

const std::string kBigList = Blob(200000);

// One row serves two tests: the script is played over a real loopback connection and again through
// an in-memory stream, and both must give the same outcome, status and stored bytes.
struct AnswerCase {
  std::string name;
  ServerScript script;
  RefreshOutcome outcome;
  std::optional<std::string> file;  // the list file afterwards; nothing when none is left
  // Three states are told apart: a code that was read, -1 for a status line that yields no code,
  // and nothing when the exchange ended without a status to report, as when the connection closes
  // inside the head.
  std::optional<int> status = std::nullopt;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the raw
// bytes of its members.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

// Waits short enough that a wrong wait shows as a failure rather than a slow test.
const RefreshWaits kTableWaits =
    Waits({.head = 3000, .body_piece = 3000, .refused_body_piece = 500, .exchange = 10000});

// Ends its own header line only. The caller still has to add the empty line that closes the head,
// which is why the rows write Length(page) + "\r\n" + page.
std::string Length(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n";
}

// clang-format off
std::vector<AnswerCase> AnswerCases() {
  using enum RefreshOutcome;
  const std::string page = "<html><body><h1>Not Found</h1></body></html>";
  // Sent with status 200 and expected in the list file unchanged: the refresh judges the answer by
  // its status, head and framing, not by what the body says.
  const std::string login = "<html><form action=/login><input name=user></form></html>";
  // Head and body in one string, so the cut at 70000 in the row below counts the head's bytes too
  // and falls inside the body.
  const std::string big = OkWithLength(kBigList);
  // Rows without Close() leave the end of the answer to the framing, so a client that waited for
  // the close would run into kTableWaits; rows with Close() or Reset() are about the connection's
  // end itself. The two padding rows sit on either side of the head line limit: "X-Padding: " is
  // 11 characters, so 16384 - 11 letters make a line of exactly 16384, which is accepted, while
  // 16384 letters make 16395, which is refused.
  return {
      // Accepted: the body becomes the list, byte for byte.
      {"ok_with_length", {Send(OkWithLength(kList))}, Accepted, kList, 200},
      {"ok_in_pieces_after_pauses",
       {Send("HTTP/1.1 200 OK\r\nContent-Le"), Pause(30), Send("ngth: " + std::to_string(kList.size()) + "\r\n\r\n"),
        Pause(30), Send(kList.substr(0, 10)), Pause(30), Send(kList.substr(10))},
       Accepted, kList, 200},
      {"ok_large_list_in_blocks", {Send(big.substr(0, 70000)), Pause(20), Send(big.substr(70000))},
       Accepted, kBigList, 200},
      {"ok_html_page_becomes_the_list", {Send(OkWithLength(login))}, Accepted, login, 200},
      {"other_2xx_is_accepted", {Send("HTTP/1.1 203 Non-Authoritative\r\nContent-Length: 3\r\n\r\nabc")},
       Accepted, "abc", 203},
      {"continue_then_ok", {Send("HTTP/1.1 100 Continue\r\n\r\n"), Pause(30), Send(OkWithLength(kList))},
       Accepted, kList, 200},
      {"two_continues_with_the_answer_in_one_piece",
       {Send("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n" + OkWithLength("ab"))},
       Accepted, "ab", 200},
      {"until_close",
       {Send("HTTP/1.1 200 OK\r\n\r\n" + kList.substr(0, 20)), Pause(30), Send(kList.substr(20)), Close()},
       Accepted, kList, 200},
      {"negative_length_is_until_close", {Send("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabc"), Close()},
       Accepted, "abc", 200},
      {"chunked",
       {Send(ChunkedHead("chunked") + "10\r\n" + kList.substr(0, 16) + "\r\n"), Pause(30),
        Send(Hex(kList.size() - 16) + "\r\n"), Pause(30), Send(kList.substr(16) + "\r\n0\r\n\r\n")},
       Accepted, kList, 200},
      {"chunked_with_capital_c", {Send(ChunkedHead("Chunked") + "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n")},
       Accepted, "abcde", 200},
      {"chunk_extensions_do_not_end_the_body",
       {Send(ChunkedHead("chunked") + "3;name=value\r\nabc\r\n2 ; x\r\nde\r\n0;last\r\n\r\n")},
       Accepted, "abcde", 200},
      {"chunked_despite_length_zero",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n")},
       Accepted, "abc", 200},
      {"head_line_at_the_limit",
       {Send("HTTP/1.1 200 OK\r\nX-Padding: " + std::string(16384 - 11, 'p') + "\r\nContent-Length: 3\r\n\r\nabc")},
       Accepted, "abc", 200},

      // Accepted without a body: nothing to store, so no list.
      {"ok_length_zero_leaves_no_file", {Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")},
       Accepted, std::nullopt, 200},
      // The server keeps the connection open: a 204 must not wait for a body.
      {"no_content_204_reads_no_body", {Send("HTTP/1.1 204 No Content\r\n\r\n")},
       Accepted, std::nullopt, 204},

      // Refused: nothing of the answer reaches the file.
      {"ok_with_location_is_refused",
       {Send("HTTP/1.1 200 OK\r\nLocation: http://elsewhere.example/\r\nContent-Length: 5\r\n\r\nhello")},
       Refused, std::nullopt, 200},
      {"moved_301_not_followed",
       {Send("HTTP/1.1 301 Moved Permanently\r\nLocation: /new/Website_sffb.txt\r\n" + Length(page) + "\r\n" + page)},
       Refused, std::nullopt, 301},
      {"found_302_not_followed", {Send("HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n")},
       Refused, std::nullopt, 302},
      {"redirect_307_without_location", {Send("HTTP/1.1 307 Temporary\r\nContent-Length: 3\r\n\r\nabc")},
       Refused, std::nullopt, 307},
      {"not_modified_304", {Send("HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n")},
       Refused, std::nullopt, 304},
      {"not_found_404_page_never_stored", {Send("HTTP/1.1 404 Not Found\r\n" + Length(page) + "\r\n" + page)},
       Refused, std::nullopt, 404},
      {"unauthorized_401_asks_once",
       {Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"publisher\"\r\n"
             "Content-Length: 12\r\n\r\nUnauthorized")},
       Refused, std::nullopt, 401},
      {"proxy_auth_407", {Send("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n")},
       Refused, std::nullopt, 407},
      {"server_error_500_until_close", {Send("HTTP/1.1 500 Internal Server Error\r\n\r\n" + page), Close()},
       Refused, std::nullopt, 500},
      {"informational_101_refused", {Send("HTTP/1.1 101 Switching Protocols\r\nContent-Length: 0\r\n\r\n")},
       Refused, std::nullopt, 101},
      {"status_line_without_code", {Send("HTTP/1.1 OK\r\nContent-Length: 3\r\n\r\nabc")},
       Refused, std::nullopt, -1},
      {"not_http_at_all", {Send("Welcome to the list server\r\n\r\n"), Close()},
       Refused, std::nullopt, -1},
      {"head_line_too_long",
       {Send("HTTP/1.1 200 OK\r\nX-Padding: " + std::string(16384, 'p') + "\r\nContent-Length: 3\r\n\r\nabc")},
       Refused, std::nullopt},

      // Cut short: a partial list is no list.
      {"closed_before_any_answer", {Close()}, Incomplete, std::nullopt},
      {"closed_inside_the_head", {Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"), Close()},
       Incomplete, std::nullopt},
      {"closed_mid_body_with_length",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(30, 'a')), Pause(30),
        Send(std::string(30, 'b')), Close()},
       Incomplete, std::nullopt, 200},
      {"closed_after_the_first_block",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n"), Pause(30), Send(Blob(40000)), Pause(30), Close()},
       Incomplete, std::nullopt, 200},
      {"chunked_without_the_last_chunk", {Send(ChunkedHead("chunked") + "5\r\nhello\r\n"), Pause(30), Close()},
       Incomplete, std::nullopt, 200},
      {"reset_during_until_close_body", {Send("HTTP/1.1 200 OK\r\n\r\nabc"), Pause(50), ServerStep::Reset()},
       Incomplete, std::nullopt, 200},
  };
}

// The whole text is compared, so the order, spelling and spacing of the headers are fixed as well.
// Only the port varies, and it appears in the Host line.
std::string ExpectedRequest(std::uint16_t port) {
  return "GET /sf_html/Website_sffb.txt HTTP/1.1\r\n"
         "Content-Type: text/html\r\n"
         "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"
         "Accept: text/html, */*\r\n"
         "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
         "\r\n";
}
// clang-format on

class RefreshAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// Runs the full path of one row: socket, exchange and list file. An earlier list is planted first,
// so a row that expects no file also proves that the old one was removed.
TEST_P(RefreshAnswerTest, FromScriptedServer) {
  const AnswerCase& c = GetParam();
  TempDirectory directory;
  // A list from an earlier start never survives the refresh, whatever the answer.
  test_support::WriteWholeFile(directory.path() + kListPath, "earlier list\r\n");
  // Has to exist before the refresh starts, because the target below takes its port from it.
  LoopbackHttpServer server(c.script);

  const RefreshReport report =
      RefreshList({"127.0.0.1", server.port(), directory.path(), kTableWaits}, kListFileName);
  // Returns what the server received, one string per connection. It is called after the refresh
  // has returned, so a second connection or request would show up in it.
  const std::vector<std::string> connections = server.Finish();

  EXPECT_EQ(OutcomeName(report.outcome), OutcomeName(c.outcome)) << report.reason;
  EXPECT_EQ(report.status, c.status);
  // Being online is tied to a stored list and not to the outcome: the 204 and the zero-length 200
  // are Accepted, yet leave no file and must report offline.
  EXPECT_EQ(report.online, c.file.has_value());
  std::string stored;
  const bool file_left = ReadWholeFile(directory.path() + kListPath, stored);
  EXPECT_EQ(file_left, c.file.has_value());
  // Both must be present before *c.file is read and compared; when only one is, the expectation
  // above has already failed.
  if (c.file && file_left) {
    EXPECT_TRUE(stored == *c.file) << "stored " << stored.size() << " bytes, expected " << c.file->size();
    EXPECT_EQ(report.bytes, c.file->size());
    EXPECT_EQ(report.file, directory.path() + kListPath);
  }
  // One connection, one request, whatever the answer: no retry, no credentials, no redirect followed.
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0], ExpectedRequest(server.port()));
}

// Takes the place of the list file when the exchange is run on its own, collecting the blocks in
// the order they arrive.
class StringSink final : public BodySink {
 public:
  int Write(std::string_view bytes) override {
    // The exchange must hand over the body in blocks of at most this size, however large the
    // answer or its chunks are.
    EXPECT_LE(bytes.size(), kBodyBlockBytes);
    stored += bytes;
    return 0;
  }
  std::string stored;
};

// The same answers delivered one byte per read, the way a slow link may deliver them.
TEST_P(RefreshAnswerTest, SameOutcomeOneByteAtATime) {
  // Runs the exchange without socket or file, so the row's file column is checked against what
  // reached the sink. Reads of one byte split every status line, header, chunk size and CRLF at
  // each possible place.
  const AnswerCase& c = GetParam();
  ScriptedStream stream(c.script, 1);
  StringSink sink;
  // Nothing connects to 8080 here; the port only has to match the one given to ExpectedRequest
  // below.
  const std::string request = ListRequest("127.0.0.1", 8080, kListFileName);
  const RefreshReport report = RunListExchange(stream, request, sink, kTableWaits);

  EXPECT_EQ(stream.sent(), ExpectedRequest(8080));
  EXPECT_EQ(OutcomeName(report.outcome), OutcomeName(c.outcome)) << report.reason;
  EXPECT_EQ(report.status, c.status);
  // Stands in for the online check of the test above, as no file exists here. Both halves are
  // needed: a 204 is Accepted with 0 bytes, and an answer cut short may have passed on bytes
  // without being a list.
  EXPECT_EQ(report.outcome == RefreshOutcome::Accepted && report.bytes > 0, c.file.has_value());
  if (c.file) {
    EXPECT_TRUE(sink.stored == *c.file);
  }
  // Checked for every row, unlike the content above, so bytes handed over before an answer broke
  // off have to be counted too.
  EXPECT_EQ(sink.stored.size(), report.bytes);
}

// Each row becomes one instance of both tests, named after the row. GoogleTest needs these names
// to be unique and made of letters, digits and underscores, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Answers, RefreshAnswerTest, ::testing::ValuesIn(AnswerCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvel
