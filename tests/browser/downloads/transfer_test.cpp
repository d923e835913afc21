// The program's own transfer of a download against real servers on loopback (the scripted server for
// the wire's faults, nginx as a real peer) into real files: a cut, a stall or a refusal of the moment
// is resumed from the byte the file reached, answers to a resume are judged before a byte is written,
// and every file that arrives is checked byte for byte (its SHA-256) against the one served.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sched.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/downloads/download_files.h"
#include "browser/downloads/transfer.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/range_file.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test_support::LoopbackHttpServer;
using test_support::RangeFile;
using test_support::ServerStep;
using test_support::TempDirectory;
using test_support::TryFault;
using Fault = TryFault::Kind;
using Problem = DownloadProblem::Kind;

std::string Sha256(const std::string& bytes) {
  gchar* sum = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                           bytes.size());
  std::string text = sum;
  g_free(sum);
  return text;
}

std::string FileSha256(const std::string& path) {
  std::string bytes;
  if (!test_support::ReadWholeFile(path, bytes)) return "(no file at " + path + ")";
  return Sha256(bytes);
}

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
    auto transfer = std::make_unique<Transfer>(
        std::move(machine), record, records_.path() + "one.download",
        [this, context](const std::string& url, std::function<void(RequestContext)> done) {
          asked_urls_.push_back(url);
          done(context);
        },
        QuickTimings(), Transfer::Hooks{[this] { ++moves_; }, [this] { ++left_to_engine_; }});
    return transfer;
  }
  // A new download whose engine's answer was the file's 200.
  std::unique_ptr<Transfer> NewDownload(const std::string& url, std::size_t length, RequestContext context = {}) {
    return MakeTransfer(
        TransferMachine(url, QuickTimings(), EngineAnswer{200, length, "application/octet-stream", ""}), context);
  }
  // One kept from an earlier run, paused with `have` of it on disk.
  std::unique_ptr<Transfer> KeptDownload(const std::string& url, const std::string& have, std::size_t total,
                                         const std::string& validator = "\"v1\"") {
    test_support::WriteWholeFile(part_, have);
    return MakeTransfer(TransferMachine(url, QuickTimings(), total, validator, true, {}));
  }
  static bool Ended(const Transfer& transfer) {
    const TransferState state = transfer.Machine().State();
    return transfer.Machine().Finished() || state == TransferState::kStopped;
  }

  TempDirectory folder_;
  TempDirectory records_;
  const std::string destination_ = folder_.path() + "client.bin";
  const std::string part_ = destination_ + ".part";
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
    bool starts_over;
  } cases[] = {
      {"a connection reset half way", {{Fault::kCutAfter, half}}, 2, false},
      {"a connection closed half way", {{Fault::kCloseAfter, half}}, 2, false},
      {"a connection that stalls half way", {{Fault::kStallAfter, half}}, 2, false},
      {"cut twice, then busy", {{Fault::kCutAfter, 1000}, {Fault::kCutAfter, half}, {Fault::kBusy}}, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RangeFile file(body, c.faults);
    LoopbackHttpServer server(file.Responder());
    auto transfer = NewDownload(server.Url("/client.bin"), body.size());
    transfer->Start();
    ASSERT_TRUE(RunUntil([&] { return Ended(*transfer); }));
    EXPECT_EQ(transfer->Machine().State(), TransferState::kDone) << ProblemText(transfer->Machine().Problem());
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

}  // namespace
}  // namespace quorvel
