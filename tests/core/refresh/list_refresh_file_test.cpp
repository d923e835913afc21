// The list file's side of the refresh: a file that cannot be created is the one error passed on, before
// any network activity; the file is the refresh's alone while it writes; a failed write leaves no list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "core/common/errors.h"
#include "core/common/program_dir.h"
#include "core/refresh/list_refresh.h"
#include "tests/core/refresh/list_name.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using test_support::FileExists;
using test_support::LoopbackHttpServer;
using test_support::OkWithLength;
using test_support::ReadWholeFile;
using test_support::RunInChild;
using test_support::ServerStep;
using test_support::TempDirectory;
using test_support::WriteWholeFile;

struct CreationCase {
  std::string name;
  // Prepares the program directory (mode 0755, owned by root) and returns a descriptor to keep open
  // while the refresh runs, or -1.
  std::function<int(const std::string& path)> prepare;
  std::string system_text;
};

void PrintTo(const CreationCase& c, std::ostream* out) { *out << c.name; }

std::vector<CreationCase> CreationCases() {
  return {
      {"directory_not_writable", [](const std::string&) { return -1; }, "Permission denied"},
      {"earlier_file_neither_removable_nor_writable",
       [](const std::string& path) {
         WriteWholeFile(path, "earlier list\r\n");
         ::chmod(path.c_str(), 0644);
         return -1;
       },
       "Permission denied"},
      // Writable, but the loader of another copy of the program is reading it.
      {"earlier_file_held_by_a_reader",
       [](const std::string& path) {
         WriteWholeFile(path, "earlier list\r\n");
         ::chmod(path.c_str(), 0666);
         const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
         ::flock(fd, LOCK_SH);
         return fd;
       },
       "Resource temporarily unavailable"},
      {"a_directory_in_the_way",
       [](const std::string& path) {
         ::mkdir(path.c_str(), 0755);
         return -1;
       },
       "Is a directory"},
  };
}

class ListFileCreationTest : public ::testing::TestWithParam<CreationCase> {};

// Run as the unprivileged user nobody: root may write anywhere.
TEST_P(ListFileCreationTest, FailsWithTheFullPathBeforeConnecting) {
  const CreationCase& c = GetParam();
  TempDirectory directory;
  ASSERT_EQ(::chmod(directory.path().c_str(), 0755), 0);
  const std::string path = directory.path() + kListName;
  const int held = c.prepare(path);
  std::string before;
  const bool had_file = ReadWholeFile(path, before);
  LoopbackHttpServer server({ServerStep::Send(OkWithLength("fresh list"))});

  const test_support::ChildResult child = RunInChild([&](std::string& message) {
    if (!test_support::BecomeNobody()) return 2;
    try {
      RefreshList({"127.0.0.1", server.port(), directory.path()}, kListFileName);
    } catch (const Error& error) {
      message = error.what();
      return 0;
    }
    return 1;
  });
  if (held >= 0) ::close(held);

  ASSERT_EQ(child.exit_code, 0) << child.message;
  EXPECT_EQ(child.message, "Cannot create file \"" + path + "\". " + c.system_text);
  EXPECT_TRUE(server.Finish().empty()) << "a connection was made although the file could not be created";
  std::string after;
  EXPECT_EQ(ReadWholeFile(path, after), had_file);
  EXPECT_EQ(after, before) << "an earlier list that could not be replaced must stay as it was";
}

INSTANTIATE_TEST_SUITE_P(Creation, ListFileCreationTest, ::testing::ValuesIn(CreationCases()),
                         [](const auto& info) { return info.param.name; });

// While the refresh writes the list, nobody else can take even the reader's shared lock on it.
TEST(ListFileTest, HeldExclusivelyWhileWritten) {
  TempDirectory directory;
  const std::string path = directory.path() + kListName;
  std::atomic<int> lock_error{0};
  LoopbackHttpServer server({
      ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234"),
      ServerStep::Pause(std::chrono::milliseconds(50)),
      ServerStep::Run([&] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        lock_error = fd < 0 ? -1 : (::flock(fd, LOCK_SH | LOCK_NB) == 0 ? 0 : errno);
        if (fd >= 0) ::close(fd);
      }),
      ServerStep::Send("56789"),
  });

  const RefreshReport report = RefreshList({"127.0.0.1", server.port(), directory.path()}, kListFileName);

  EXPECT_TRUE(report.online) << report.reason;
  EXPECT_EQ(lock_error.load(), EWOULDBLOCK);
  // Once the refresh is over, the reader can have it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
  ::close(fd);
}

// A full disk, made real with a file-size limit in a child process: the list is cut short, so there is
// no list at all, and start-up writes the built-in copy.
TEST(ListFileTest, FailedWriteLeavesNoFile) {
  TempDirectory directory;
  std::string body(100000, 'x');
  LoopbackHttpServer server({ServerStep::Send(OkWithLength(body))});

  const test_support::ChildResult child = RunInChild([&](std::string& message) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{50000, 50000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const RefreshReport report = RefreshList({"127.0.0.1", server.port(), directory.path()}, kListFileName);
    message = std::string(OutcomeName(report.outcome)) + "|" + report.reason + "|" +
              (report.online ? "online" : "offline");
    return 0;
  });

  ASSERT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.message, "write failed|writing the list file failed: File too large|offline");
  EXPECT_FALSE(FileExists(directory.path() + kListName));
}

}  // namespace
}  // namespace quorvel
