// Writing the built-in list copy to the list file: real files in a temporary directory. Cases that need
// another user or a small file size limit run in a forked child, since the tests run as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/builtin/builtin_content.h"
#include "core/builtin/resource_file_writer.h"
#include "core/common/errors.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::string BuiltInCopy() {
  const auto bytes = FindResource("DownFile", "Website_sffb");
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs `body` in a forked child and returns the message of the Error it raised, or "no error".
std::string MessageFromChild(const std::function<void()>& body) {
  return test_support::RunInChild([&](std::string& message) {
           message = "no error";
           try {
             body();
           } catch (const Error& error) {
             message = error.what();
           }
           return 0;
         })
      .message;
}

class ExtractBuiltInListTest : public ::testing::Test {
 protected:
  test_support::TempDirectory dir_;
  std::string list_path_ = dir_.path() + "Website_sffb.txt";
};

TEST_F(ExtractBuiltInListTest, WritesTheCopyByteForByte) {
  ExtractBuiltInList(list_path_);
  EXPECT_EQ(ReadFile(list_path_), BuiltInCopy());
}

TEST_F(ExtractBuiltInListTest, ReplacesALongerFileWithNoTraceOfIt) {
  WriteFile(list_path_, std::string(4096, 'X') + "\r\n");
  ExtractBuiltInList(list_path_);
  EXPECT_EQ(ReadFile(list_path_), BuiltInCopy());
}

TEST_F(ExtractBuiltInListTest, MissingItemTouchesNoFile) {
  const std::string absent = dir_.path() + "absent.txt";
  try {
    WriteResourceToFile("DownFile", "Nope", absent);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Resource Nope not found");
  }
  EXPECT_FALSE(fs::exists(absent));

  WriteFile(list_path_, "kept\r\n");
  EXPECT_THROW(WriteResourceToFile("DownFile", "Nope", list_path_), Error);
  EXPECT_EQ(ReadFile(list_path_), "kept\r\n");
}

TEST_F(ExtractBuiltInListTest, UnwritableDirectoryGivesTheCreationMessage) {
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const std::string message = MessageFromChild([&] {
    if (!test_support::BecomeNobody()) throw std::runtime_error("cannot become user 65534");
    ExtractBuiltInList(list_path_);
  });
  EXPECT_EQ(message, "Cannot create file \"" + list_path_ + "\". Permission denied");
  EXPECT_FALSE(fs::exists(list_path_));
}

// A reader of the list holds a shared lock; the copy must not empty the file under it.
TEST_F(ExtractBuiltInListTest, FileHeldByAnotherIsLeftAsItWas) {
  WriteFile(list_path_, "being read\r\n");
  const int reader = ::open(list_path_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_SH), 0);
  try {
    ExtractBuiltInList(list_path_);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot create file \"" + list_path_ + "\". Resource temporarily unavailable");
  }
  ::close(reader);
  EXPECT_EQ(ReadFile(list_path_), "being read\r\n");
}

// A full disk, played by a file size limit: the write comes up short, or fails outright at 0.
TEST_F(ExtractBuiltInListTest, ShortWriteGivesStreamWriteErrorAndKeepsWhatWasWritten) {
  const std::string copy = BuiltInCopy();
  for (const rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{copy.size() - 1}}) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    WriteFile(list_path_, std::string(2000, 'X'));
    const std::string message = MessageFromChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit size_limit{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &size_limit) != 0) throw std::runtime_error("cannot limit file size");
      ExtractBuiltInList(list_path_);
    });
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(ReadFile(list_path_), copy.substr(0, limit));
  }
}

}  // namespace
}  // namespace quorvel
