// Hostile servers and a hostile machine: answers that never end, connections torn down mid-answer, a
// program directory on a full file system, a list read while it is written. Each ends as the refresh's
// rules say, within its bounded waits: a body cut short is no list, and only a whole body is stored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/builtin/builtin_content.h"
#include "core/common/errors.h"
#include "core/common/program_dir.h"
#include "core/refresh/list_exchange.h"
#include "core/refresh/list_refresh.h"
#include "core/sitelist/site_list_reader.h"
#include "tests/core/refresh/list_name.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/refresh_waits.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using std::chrono::milliseconds;
using test_support::ChunkedHead;
using test_support::Close;
using test_support::FileExists;
using test_support::LoopbackHttpServer;
using test_support::OkWithLength;
using test_support::ReadWholeFile;
using test_support::Send;
using test_support::ServerScript;
using test_support::ServerStep;
using test_support::TempDirectory;
using test_support::Then;
using test_support::Trickle;
using test_support::Waits;

struct FaultCase {
  std::string name;
  ServerScript script;
  RefreshWaits waits;
  RefreshOutcome outcome;
  std::string reason;
  std::string file = {};  // the list file afterwards; empty when none may be left
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// Long enough for the client to have read what came before, so that the reset cannot overtake it.
ServerStep Settle() { return ServerStep::Pause(milliseconds(100)); }

// clang-format off
std::vector<FaultCase> FaultCases() {
  using enum RefreshOutcome;
  const ServerScript trickle = Then({Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n")}, Trickle("xxx", 1000));
  const std::string block(32768, 'x');
  const std::string bound = std::to_string(kMaxListBytes);
  return {
      // A byte a second keeps every piece inside its own wait: only the whole limit ends it.
      {"body_trickling_a_byte_a_second", trickle, Waits({.exchange = 2500}), Incomplete,
       "the answer took longer than 2500 ms in all"},
      {"reset_inside_the_head", {Send("HTTP/1.1 200 OK\r\nContent-Le"), Settle(), ServerStep::Reset()},
       RefreshWaits{}, Incomplete, "the server reset the connection"},
      {"reset_inside_a_body_with_length",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'a')), Settle(), ServerStep::Reset()},
       RefreshWaits{}, Incomplete, "the server reset the connection"},
      {"reset_inside_a_chunked_body", {Send(ChunkedHead() + "5\r\nhello\r\n3\r\nab"), Settle(), ServerStep::Reset()},
       RefreshWaits{}, Incomplete, "the server reset the connection"},
      // Answers without end: the line limit ends some at once, the whole limit the rest.
      {"endless_head_line", {Send("HTTP/1.1 200 OK\r\nX-Endless: "), ServerStep::Repeat("x")},
       RefreshWaits{}, Refused, "a response head line is longer than 16384 bytes"},
      {"endless_status_line", {ServerStep::Repeat("HTTP/1.1 200 OK ")},
       RefreshWaits{}, Refused, "a response head line is longer than 16384 bytes"},
      {"endless_small_chunks", {Send(ChunkedHead()), ServerStep::Repeat("1\r\na\r\n")},
       Waits({.exchange = 1000}), Incomplete, "the answer took longer than 1000 ms in all"},
      {"endless_chunk_size_line", {Send(ChunkedHead()), ServerStep::Repeat("1")},
       RefreshWaits{}, Incomplete, "a chunk framing line is longer than 16384 bytes"},
      {"continue_forever", {ServerStep::Repeat("HTTP/1.1 100 Continue\r\n\r\n")},
       Waits({.exchange = 1000}), Incomplete, "the answer took longer than 1000 ms in all"},
      // A flood: more than any list is cut off at the bound, whatever the framing, long before the
      // whole limit; a length above it is not read at all.
      {"length_over_the_bound", {Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kMaxListBytes + 1) +
                                      "\r\n\r\n"), ServerStep::Repeat(block)},
       RefreshWaits{}, Incomplete, "the answer announces 16777217 body bytes, more than the " + bound + " a list may hold"},
      {"chunks_crossing_the_bound", {Send(ChunkedHead()), ServerStep::Repeat("8000\r\n" + block + "\r\n")},
       RefreshWaits{}, Incomplete, "the body grew past the " + bound + " bytes a list may hold"},
      {"until_close_crossing_the_bound", {Send("HTTP/1.1 200 OK\r\n\r\n"), ServerStep::Repeat(block)},
       RefreshWaits{}, Incomplete, "the body grew past the " + bound + " bytes a list may hold"},
      // The last chunk makes the body whole: a server that then holds the connection without the
      // line that ends the answer has still sent the whole list.
      {"last_chunk_then_silence", {Send(ChunkedHead() + "3\r\nabc\r\n0\r\n")},
       Waits({.head = 300, .body_piece = 300}), Accepted, "the whole body was stored", "abc"},
  };
}
// clang-format on

class RefreshFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RefreshFaultTest, EndsWithinTheWaits) {
  const FaultCase& c = GetParam();
  TempDirectory directory;
  LoopbackHttpServer server(c.script);
  const auto started = std::chrono::steady_clock::now();
  const RefreshReport report =
      RefreshList({"127.0.0.1", server.port(), directory.path(), c.waits}, kListFileName);
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(OutcomeName(report.outcome), OutcomeName(c.outcome));
  EXPECT_EQ(report.reason, c.reason);
  EXPECT_EQ(report.online, !c.file.empty());
  std::string stored;
  EXPECT_EQ(ReadWholeFile(directory.path() + kListName, stored), !c.file.empty());
  EXPECT_TRUE(stored == c.file) << "stored " << stored.size() << " bytes, expected " << c.file.size();
  // What was taken of the answer is bounded too, not only what was stored.
  EXPECT_LE(report.body_bytes, kMaxListBytes);
  // Loose on purpose: it only catches a wait that is not bounded at all (the whole limit is 8 s).
  EXPECT_LT(took, std::chrono::seconds(12));
  EXPECT_EQ(server.Finish().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, RefreshFaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return info.param.name; });

// A list of exactly the bound is still a list, with a length and ended by the close. Made here rather
// than in the table, whose cases every run of this program builds.
TEST(RefreshSizeBound, AListOfExactlyTheBoundIsStoredWhole) {
  const std::string list(kMaxListBytes, 'x');
  const ServerScript scripts[] = {{Send(OkWithLength(list))},
                                  {Send("HTTP/1.1 200 OK\r\n\r\n" + list), Close()}};
  for (const ServerScript& script : scripts) {
    TempDirectory directory;
    LoopbackHttpServer server(script);
    const RefreshReport report =
        RefreshList({"127.0.0.1", server.port(), directory.path(), {}}, kListFileName);
    server.Finish();
    EXPECT_EQ(OutcomeName(report.outcome), "accepted") << report.reason;
    EXPECT_TRUE(report.online);
    std::string stored;
    EXPECT_TRUE(ReadWholeFile(directory.path() + kListName, stored));
    EXPECT_TRUE(stored == list) << "stored " << stored.size() << " bytes";
  }
}

// ---- A program directory on a full file system: a tmpfs of 64 KiB, in a mount namespace of a child
// process of its own, so that nothing of it outlives the test. Where mounting is not allowed, the
// file-size limit tests (list_refresh_file_test, extract_builtin_list_test) stand in.

constexpr int kMountRefused = 77;

// Runs `body` in a child with `directory` replaced by a fresh 64 KiB tmpfs.
test_support::ChildResult OnFullFileSystem(const std::string& directory,
                                           const std::function<int(std::string&)>& body) {
  return test_support::RunInChild([&](std::string& message) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k") != 0) {
      message = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return kMountRefused;
    }
    return body(message);
  });
}

// Writes to `path` until the file system has no room left.
void FillUp(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

TEST(FullFileSystemTest, RefreshFailsTheWriteAndLeavesNoFile) {
  TempDirectory directory;
  LoopbackHttpServer server({Send(OkWithLength(std::string(200000, 'x')))});
  const test_support::ChildResult child = OnFullFileSystem(directory.path(), [&](std::string& message) {
    const RefreshReport report = RefreshList({"127.0.0.1", server.port(), directory.path()}, kListFileName);
    message = std::string(OutcomeName(report.outcome)) + "|" + report.reason + "|" +
              (report.online ? "online" : "offline") + "|" +
              (FileExists(directory.path() + kListName) ? "file left" : "no file");
    return 0;
  });
  if (child.exit_code == kMountRefused) GTEST_SKIP() << child.message;
  ASSERT_EQ(child.exit_code, 0) << child.message;
  EXPECT_EQ(child.message,
            "write failed|writing the list file failed: No space left on device|offline|no file");
}

TEST(FullFileSystemTest, BuiltInCopyGivesStreamWriteError) {
  TempDirectory directory;
  const std::string list_path = directory.path() + kListName;
  const test_support::ChildResult child = OnFullFileSystem(directory.path(), [&](std::string& message) {
    FillUp(directory.path() + "filler");
    try {
      ExtractBuiltInList(list_path);
      message = "no error";
    } catch (const Error& error) {
      std::string written;
      ReadWholeFile(list_path, written);
      message = std::string(error.what()) + "|" + std::to_string(written.size()) + " bytes written";
    }
    return 0;
  });
  if (child.exit_code == kMountRefused) GTEST_SKIP() << child.message;
  ASSERT_EQ(child.exit_code, 0) << child.message;
  EXPECT_EQ(child.message, "Stream write error|0 bytes written");
}

// The loader meets the list while a refresh is writing it: the writer's lock is this platform's sharing
// violation, and nothing is read.
TEST(ListWhileWrittenTest, ReaderGetsTheSharingViolation) {
  TempDirectory directory;
  const std::string path = directory.path() + kListName;
  std::string read_outcome;
  class CountingSink final : public SiteListSink {
   public:
    void OnEntry(ListEntry) override { ++entries; }
    int entries = 0;
  } sink;
  LoopbackHttpServer server({
      Send("HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\na=b=0=1\r\n"),
      ServerStep::Pause(milliseconds(100)),
      ServerStep::Run([&] {
        try {
          read_outcome = ReadSiteList(path, sink) ? "read" : "no file";
        } catch (const InOutError& error) {
          read_outcome = error.what();
        }
      }),
      Send("c=d=0=1\r\n"),
  });

  const RefreshReport report = RefreshList({"127.0.0.1", server.port(), directory.path()}, kListFileName);
  server.Finish();

  EXPECT_EQ(read_outcome, "I/O error 11");
  EXPECT_EQ(sink.entries, 0);
  EXPECT_TRUE(report.online) << report.reason;
  // Once written, the same list reads in full.
  sink.entries = 0;
  EXPECT_TRUE(ReadSiteList(path, sink));
  EXPECT_EQ(sink.entries, 2);
}

}  // namespace
}  // namespace quorvel
