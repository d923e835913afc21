// The program's own transfer of a download against real servers on loopback (the scripted server for
// the wire's faults, nginx as a real peer) into real files: a cut, a stall or a refusal of the moment
// is resumed from the byte the file reached, answers to a resume are judged before a byte is written,
// and every file that arrives is checked byte for byte (its SHA-256) against the one served.
#include "browser/downloads/transfer.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/downloads/download_files.h"
#include "tests/support/child_process.h"
#include "tests/support/file_hash.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/range_file.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test_support::FileSha256;
using test_support::LoopbackHttpServer;
using test_support::RangeFile;
using test_support::ServerStep;
using test_support::Sha256;
using test_support::TempDirectory;
using test_support::TryFault;
using Fault = TryFault::Kind;
using Problem = DownloadProblem::Kind;

// Bytes that differ from position to position, so that a piece out of place shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

// Short pauses, so that a test waits milliseconds where a user waits seconds.
TransferTimings QuickTimings() {
  TransferTimings timings;
  timings.stall_limit = 400ms;
  timings.retry_pauses = {20ms, 40ms, 80ms};
  return timings;
}

// A download into a folder of its own, with the context of every request fixed.
class TransferFixture : public ::testing::Test {
 protected:
  std::unique_ptr<Transfer> MakeTransfer(TransferMachine machine, RequestContext context = {}) {
    DownloadRecord record;
    record.url = machine.Url();
    record.name = "client.bin";
    record.destination = destination_;
    record.part = part_;
    record.replace = replace_;
    auto transfer = std::make_unique<Transfer>(
        std::move(machine), record, PartFileLock(part_), records_.path() + "one.download",
        [this, context](const std::string& url, std::function<void(RequestContext)> done) {
          asked_urls_.push_back(url);
          done(context);
        },
        Transfer::Hooks{[this] { ++moves_; }, [this] { ++left_to_engine_; }});
    return transfer;
  }
  // A new download whose engine's answer was the file's 200.
  std::unique_ptr<Transfer> NewDownload(const std::string& url, std::optional<std::uint64_t> length,
                                        RequestContext context = {}) {
    return MakeTransfer(
        TransferMachine(url, QuickTimings(), EngineAnswer{200, length, "application/octet-stream", ""}),
        context);
  }
  // One kept from an earlier run, paused with `have` of it on disk.
  std::unique_ptr<Transfer> KeptDownload(const std::string& url, const std::string& have, std::size_t total) {
    test_support::WriteWholeFile(part_, have);
    DownloadRecord kept;
    kept.url = url;
    kept.total = total;
    kept.validator = "\"v1\"";
    kept.type = "application/octet-stream";
    kept.paused = true;
    return MakeTransfer(TransferMachine(kept, QuickTimings()));
  }
  static bool Ended(const Transfer& transfer) {
    const TransferState state = transfer.Machine().State();
    return transfer.Machine().Finished() || state == TransferState::kStopped;
  }

  TempDirectory folder_;
  TempDirectory records_;
  const std::string destination_ = folder_.path() + "client.bin";
  const std::string part_ = destination_ + ".part";
  bool replace_ = false;  // the user chose to replace a file of the destination's name
  std::vector<std::string> asked_urls_;
  int moves_ = 0;
  int left_to_engine_ = 0;
};

class TransferTest : public TransferFixture {};

TEST_F(TransferTest, AFaultOfTheMomentIsResumedFromTheByteTheFileReached) {
  const std::string body = Pattern(3 * 1024 * 1024 + 17);
  const std::size_t half = body.size() / 2;
  const struct {
    const char* what;
    std::vector<TryFault> faults;
    int requests;
  } cases[] = {
      {"a connection reset half way", {{Fault::kCutAfter, half}}, 2},
      {"a connection closed half way", {{Fault::kCloseAfter, half}}, 2},
      {"a connection that stalls half way", {{Fault::kStallAfter, half}}, 2},
      {"cut twice, then busy", {{Fault::kCutAfter, 1000}, {Fault::kCutAfter, half}, {Fault::kBusy}}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RangeFile file(body, c.faults);
    LoopbackHttpServer server(file.Responder());
    auto transfer = NewDownload(server.Url("/client.bin"), body.size());
    transfer->Start();
    ASSERT_TRUE(RunUntil([&] { return Ended(*transfer); }));
    EXPECT_EQ(transfer->Machine().State(), TransferState::kDone)
        << ProblemText(transfer->Machine().Problem());
    EXPECT_EQ(FileSha256(destination_), Sha256(body));
    EXPECT_FALSE(test_support::FileExists(part_));
    const auto heads = file.RequestHeads();
    ASSERT_EQ(heads.size(), static_cast<std::size_t>(c.requests));
    EXPECT_EQ(test_support::RequestHeader(heads[0], "Range"), std::nullopt);
    // Each resume asks from where the file had got to, for the version it holds.
    EXPECT_EQ(test_support::RequestHeader(heads[1], "If-Range"), "\"v1\"");
    EXPECT_TRUE(test_support::RequestHeader(heads[1], "Range").has_value());
    // What the server sent adds up to the file: nothing came twice.
    EXPECT_EQ(file.BodyBytesSent(), body.size());
    std::remove(destination_.c_str());
  }
}

TEST_F(TransferTest, AnAnswerToAResumeIsJudgedBeforeAByteIsWritten) {
  const std::string body = Pattern(600 * 1000 + 3);
  const std::string have = body.substr(0, 200 * 1000);
  const struct {
    const char* what;
    TryFault fault;
    TransferState state;
    DownloadProblem problem;
    bool starts_over;
    std::size_t requests = 1;
  } cases[] = {
      {"a 206 from the byte asked for", {}, TransferState::kDone, {}, false},
      {"a 200: the server ignores the range", {Fault::kIgnoreRange}, TransferState::kDone, {}, true},
      {"a 200: the file changed", {Fault::kNewVersion}, TransferState::kDone, {}, true},
      // The file changed at the same length, and the server ignores If-Range: the rest it sends is of
      // the new version, and the whole of it is asked for instead.
      {"a 206 of another version", {Fault::kIgnoreIfRange}, TransferState::kDone, {}, true, 2},
      {"a 206 that starts early",
       {Fault::kWrongStart, 10},
       TransferState::kStopped,
       {Problem::kWrongRangeStart, "199990", "200000"},
       false},
      {"a 206 of another total",
       {Fault::kOtherTotal, 5},
       TransferState::kStopped,
       {Problem::kTotalChanged, "600003", "600008"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RangeFile file(body, {c.fault});
    LoopbackHttpServer server(file.Responder());
    auto transfer = KeptDownload(server.Url("/client.bin"), have, body.size());
    transfer->Resume();
    ASSERT_TRUE(RunUntil([&] { return Ended(*transfer); }));
    EXPECT_EQ(transfer->Machine().State(), c.state) << ProblemText(transfer->Machine().Problem());
    EXPECT_EQ(transfer->Machine().Problem(), c.problem) << ProblemText(transfer->Machine().Problem());
    const auto heads = file.RequestHeads();
    ASSERT_EQ(heads.size(), c.requests);
    EXPECT_EQ(test_support::RequestHeader(heads[0], "Range"), "bytes=200000-");
    if (c.requests > 1) {
      EXPECT_EQ(test_support::RequestHeader(heads[1], "Range"), std::nullopt);
    }
    if (c.state == TransferState::kDone) {
      const bool changed = c.fault.kind == Fault::kNewVersion || c.fault.kind == Fault::kIgnoreIfRange;
      EXPECT_EQ(FileSha256(destination_), Sha256(changed ? file.NewBody() : body));
      EXPECT_EQ(transfer->Machine().StartedOver().kind, !c.starts_over ? Problem::kNone
                                                        : changed      ? Problem::kFileChanged
                                                                       : Problem::kRangesIgnored);
    } else {
      // Refused before a byte was written: what was there is there, and nothing took the file's place.
      EXPECT_EQ(FileSha256(part_), Sha256(have));
      EXPECT_FALSE(test_support::FileExists(destination_));
    }
    std::remove(destination_.c_str());
    std::remove(part_.c_str());
  }
}

TEST_F(TransferTest, ABadAnswerIsRefusedWithItsReasonAndOverwritesNothing) {
  const std::string have(1000, 'h');
  const std::string partial = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1009/5000\r\n";
  const struct {
    const char* what;
    test_support::ServerScript script;
    DownloadProblem problem;
    std::size_t on_disk;
  } cases[] = {
      {"a negative length",
       {ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"), ServerStep::Close()},
       {Problem::kBadLength},
       1000},
      {"a length larger than the disk",
       {ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                         "Content-Length: 100000000000000000\r\n\r\n"),
        ServerStep::Close()},
       {Problem::kNoRoom, "90949.5 TB"},
       1000},
      {"a body longer than its range",
       {ServerStep::Send(partial + "Connection: close\r\n\r\n" + std::string(300, 'x')), ServerStep::Close()},
       {Problem::kBodyTooLong, "1010"},
       1010},
      {"a redirect to another scheme",
       {ServerStep::Send(
            "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/client.bin\r\nContent-Length: 0\r\n\r\n"),
        ServerStep::Close()},
       {Problem::kBadRedirect, "ftp://127.0.0.1/client.bin"},
       1000},
      {"headers without end",
       {ServerStep::Send("HTTP/1.1 200 OK\r\n"), ServerStep::Repeat("X-Filler: aaaaaaaa\r\n")},
       {Problem::kHeadTooLong, "64 KB"},
       1000},
      {"a refusal",
       {ServerStep::Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"), ServerStep::Close()},
       {Problem::kServerRefused, "404 Not Found"},
       1000},
      // The session ran out: the server sends its sign-in page, whole, in the file's place.
      {"a page instead of the file",
       {ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 20\r\n\r\n"
                         "<html>sign in</html>"),
        ServerStep::Close()},
       {Problem::kAnswerDiffers, "type text/html"},
       1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackHttpServer server(c.script);
    auto transfer = KeptDownload(server.Url("/client.bin"), have, 5000);
    transfer->Resume();
    ASSERT_TRUE(RunUntil([&] { return Ended(*transfer); }));
    EXPECT_EQ(transfer->Machine().State(), TransferState::kStopped);
    // The free space named is the test machine's own.
    EXPECT_EQ(transfer->Machine().Problem().kind, c.problem.kind)
        << ProblemText(transfer->Machine().Problem());
    EXPECT_EQ(transfer->Machine().Problem().first, c.problem.first);
    std::string kept;
    ASSERT_TRUE(test_support::ReadWholeFile(part_, kept));
    EXPECT_EQ(kept.size(), c.on_disk);
    EXPECT_EQ(kept.substr(0, 1000), have);
    EXPECT_FALSE(test_support::FileExists(destination_));
  }
}

TEST_F(TransferTest, AWholeFileThatCannotTakeItsPlaceIsKeptWithItsRecordAndResumePlacesIt) {
  const std::string body = Pattern(300 * 1000);
  // The user chose to replace a file of that name, which has become a folder since.
  replace_ = true;
  LoopbackHttpServer server(test_support::ServerScript{
      ServerStep::Send(
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + body),
      ServerStep::Close()});
  const struct {
    const char* what;
    std::function<std::unique_ptr<Transfer>()> make;
    std::size_t requests;
  } cases[] = {
      {"a kept download whose file is whole",
       [&] { return KeptDownload(server.Url("/client.bin"), body, body.size()); }, 0},
      // Its length is known once its answer ended properly.
      {"an answer without a length", [&] { return NewDownload(server.Url("/client.bin"), std::nullopt); }, 1},
  };
  std::size_t requests_before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::mkdir(destination_.c_str(), 0755), 0);
    auto transfer = c.make();
    if (transfer->Machine().CanResume()) {
      transfer->Resume();
    } else {
      transfer->Start();
    }
    ASSERT_TRUE(RunUntil([&] { return Ended(*transfer); }));
    EXPECT_EQ(transfer->Machine().State(), TransferState::kStopped);
    EXPECT_EQ(transfer->Machine().Problem(),
              (DownloadProblem{Problem::kCannotPlace, destination_, "Is a directory"}))
        << ProblemText(transfer->Machine().Problem());
    EXPECT_EQ(FileSha256(part_), Sha256(body));
    EXPECT_EQ(transfer->Machine().Total(), body.size());
    EXPECT_TRUE(test_support::FileExists(records_.path() + "one.download"));

    // The folder goes: Resume puts the file in its place without asking the server again.
    ASSERT_EQ(::rmdir(destination_.c_str()), 0);
    transfer->Resume();
    ASSERT_TRUE(RunUntil([&] { return Ended(*transfer); }));
    EXPECT_EQ(transfer->Machine().State(), TransferState::kDone)
        << ProblemText(transfer->Machine().Problem());
    EXPECT_EQ(FileSha256(destination_), Sha256(body));
    EXPECT_FALSE(test_support::FileExists(part_));
    EXPECT_FALSE(test_support::FileExists(records_.path() + "one.download"));
    EXPECT_EQ(server.RequestedPaths().size() - requests_before, c.requests);
    requests_before = server.RequestedPaths().size();
    std::remove(destination_.c_str());
  }
}

TEST_F(TransferTest, ARedirectIsFollowedAndARefusalOfTheMomentRetried) {
  const std::string body = Pattern(100 * 1000);
  RangeFile file(body, {{Fault::kBusy}});
  LoopbackHttpServer server([&](const std::string& head) -> test_support::ServerScript {
    if (head.starts_with("GET /old ")) {
      return {ServerStep::Send("HTTP/1.1 301 Moved\r\nLocation: /new\r\nContent-Length: 0\r\n\r\n"),
              ServerStep::Close()};
    }
    return file.Responder()(head);
  });
  auto transfer = KeptDownload(server.Url("/old"), body.substr(0, 40000), body.size());
  transfer->Resume();
  ASSERT_TRUE(RunUntil([&] { return Ended(*transfer); }));
  EXPECT_EQ(transfer->Machine().State(), TransferState::kDone) << ProblemText(transfer->Machine().Problem());
  EXPECT_EQ(FileSha256(destination_), Sha256(body));
  // Each try goes to the address the download has and is sent on from there.
  EXPECT_EQ(asked_urls_, (std::vector<std::string>{server.Url("/old"), server.Url("/new"), server.Url("/old"),
                                                   server.Url("/new")}));
}

TEST_F(TransferTest, TriesThatBringNothingStopItAndResumeStartsAgain) {
  const std::string body = Pattern(50 * 1000);
  RangeFile file(
      body, {{Fault::kCutAfter, 2000}, {Fault::kCutAfter, 0}, {Fault::kCutAfter, 0}, {Fault::kCutAfter, 0}});
  LoopbackHttpServer server(file.Responder());
  auto transfer = NewDownload(server.Url("/client.bin"), body.size());
  transfer->Start();
  // The first try brought bytes; the next three pauses are used up by tries that bring none.
  ASSERT_TRUE(RunUntil([&] { return Ended(*transfer); }));
  EXPECT_EQ(transfer->Machine().State(), TransferState::kStopped);
  EXPECT_EQ(transfer->Machine().Problem().kind, Problem::kConnectionCut);
  EXPECT_EQ(file.RequestHeads().size(), 4u);
  EXPECT_EQ(RegularFileSize(part_).value_or(0), 2000u);
  transfer->Resume();
  ASSERT_TRUE(RunUntil([&] { return Ended(*transfer); }));
  EXPECT_EQ(transfer->Machine().State(), TransferState::kDone);
  EXPECT_EQ(FileSha256(destination_), Sha256(body));
}

TEST_F(TransferTest, PauseEndsTheRequestAndResumeAsksForTheRest) {
  const std::string body = Pattern(2 * 1000 * 1000);
  RangeFile file(body, {{Fault::kStallAfter, 700 * 1000}});
  LoopbackHttpServer server(file.Responder());
  auto transfer = NewDownload(server.Url("/client.bin"), body.size());
  transfer->Start();
  ASSERT_TRUE(RunUntil([&] { return transfer->Received() >= 700 * 1000; }));
  transfer->Pause();
  EXPECT_EQ(transfer->Machine().State(), TransferState::kPaused);
  // Paused for longer than the stall limit: no try is made meanwhile.
  RunUntil([] { return false; }, 600ms);
  EXPECT_EQ(file.RequestHeads().size(), 1u);
  transfer->Resume();
  ASSERT_TRUE(RunUntil([&] { return Ended(*transfer); }));
  EXPECT_EQ(transfer->Machine().State(), TransferState::kDone);
  EXPECT_EQ(FileSha256(destination_), Sha256(body));
  ASSERT_EQ(file.RequestHeads().size(), 2u);
  EXPECT_EQ(test_support::RequestHeader(file.RequestHeads()[1], "Range"), "bytes=700000-");
}

TEST_F(TransferTest, CancelRemovesTheTemporaryFileAndTheRecord) {
  const std::string body = Pattern(1000 * 1000);
  RangeFile file(body, {{Fault::kStallAfter, 300 * 1000}});
  LoopbackHttpServer server(file.Responder());
  auto transfer = NewDownload(server.Url("/client.bin"), body.size());
  transfer->Start();
  ASSERT_TRUE(RunUntil([&] { return transfer->Received() >= 300 * 1000; }));
  // The record names the version and the type a resume must be answered with.
  const auto kept = LoadRecordFiles(records_.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].second.validator, "\"v1\"");
  EXPECT_EQ(kept[0].second.type, "application/octet-stream");
  transfer->Cancel();
  EXPECT_EQ(transfer->Machine().State(), TransferState::kCancelled);
  EXPECT_FALSE(test_support::FileExists(part_));
  EXPECT_FALSE(test_support::FileExists(records_.path() + "one.download"));
  EXPECT_FALSE(test_support::FileExists(destination_));
}

TEST_F(TransferTest, NginxServesThePlainPathAndARealRangeResume) {
  if (!test_support::NginxInstalled()) GTEST_SKIP() << "nginx is not installed";
  TempDirectory site;
  ::chmod(site.path().c_str(), 0755);
  const std::string body = Pattern(3 * 1024 * 1024 + 5);
  site.Write("client.bin", body);
  // Slow enough for a pause half way.
  test_support::NginxServer nginx(site.path(), "default_type application/octet-stream; limit_rate 4m;");
  ASSERT_TRUE(nginx.running()) << nginx.error();
  const std::string url = "http://127.0.0.1:" + std::to_string(nginx.port()) + "/client.bin";
  auto transfer = NewDownload(url, body.size());
  transfer->Start();
  ASSERT_TRUE(RunUntil([&] { return transfer->Received() >= 1024 * 1024; }));
  transfer->Pause();
  transfer->Resume();
  ASSERT_TRUE(RunUntil([&] { return Ended(*transfer); }));
  EXPECT_EQ(transfer->Machine().State(), TransferState::kDone) << ProblemText(transfer->Machine().Problem());
  EXPECT_EQ(FileSha256(destination_), Sha256(body));
  // The whole file, then the rest of it from where the pause left it.
  const std::string log = nginx.AccessLog();
  EXPECT_NE(log.find("\"GET /client.bin HTTP/1.1\" 200 "), std::string::npos) << log;
  EXPECT_NE(log.find("\"GET /client.bin HTTP/1.1\" 206 "), std::string::npos) << log;
}

}  // namespace
}  // namespace quorvel
