// Where the engine keeps a user's web data: its folders, chosen from the environment, made private,
// and refused when they cannot hold data. Every case runs over real folders as the unprivileged user
// nobody, for whom permissions hold (root may write anywhere).
#include "core/common/web_data_place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "tests/core/common/test_folders.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using test_support::RunInChild;
using test_support::TempDirectory;

using test_folders::kNobody;
using test_folders::MakeFolder;
using test_folders::ModeOf;

struct ChoiceCase {
  const char* name;
  UserFolders user;
  WebDataFolders folders;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

const ChoiceCase kChoices[] = {
    {"variables_set", {"/d", "/h", "/c"}, {"/d/quorvel-search/web/", "/c/quorvel-search/"}},
    {"variables_unset", {"", "/h", ""}, {"/h/.local/share/quorvel-search/web/", "/h/.cache/quorvel-search/"}},
    // The base directory rules ignore relative variables.
    {"variables_relative",
     {"d", "/h/", "c"},
     {"/h/.local/share/quorvel-search/web/", "/h/.cache/quorvel-search/"}},
    {"no_home_but_variables", {"/d/", "", "/c/"}, {"/d/quorvel-search/web/", "/c/quorvel-search/"}},
    {"no_home_no_variables", {"", "", ""}, {"", ""}},
};

class WebDataChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(WebDataChoiceTest, FromTheEnvironment) {
  const ChoiceCase& c = GetParam();
  const WebDataFolders folders = ChooseWebDataFolders(c.user);
  EXPECT_EQ(folders.data, c.folders.data);
  EXPECT_EQ(folders.cache, c.folders.cache);
}

INSTANTIATE_TEST_SUITE_P(Folders, WebDataChoiceTest, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

struct PrepareCase {
  const char* name;
  std::function<void(const std::string& root)> prepare;  // folders under the test's folder, before
  const char* failed;  // the folder refused, under the test's folder; "" when both can hold data
  int code;
};

void PrintTo(const PrepareCase& c, std::ostream* out) { *out << c.name; }

const PrepareCase kPrepares[] = {
    {"fresh_home", nullptr, "", 0},
    // Made wide by the engine's own defaults before the program chose its folders.
    {"program_folders_there_and_wide",
     [](const std::string& root) {
       MakeFolder(root + "home/.local", true);
       MakeFolder(root + "home/.local/share", true);
       MakeFolder(root + "home/.local/share/quorvel-search", true);
       MakeFolder(root + "home/.cache", true);
       MakeFolder(root + "home/.cache/quorvel-search", true, 0777);
     },
     "", 0},
    {"read_only_home", [](const std::string& root) { ::chmod((root + "home").c_str(), 0555); },
     "home/.local/share/quorvel-search/web/", EACCES},
    {"read_only_web_folder",
     [](const std::string& root) {
       MakeFolder(root + "home/.local", true);
       MakeFolder(root + "home/.local/share", true);
       MakeFolder(root + "home/.local/share/quorvel-search", true);
       MakeFolder(root + "home/.local/share/quorvel-search/web", true, 0500);
     },
     "home/.local/share/quorvel-search/web/", EACCES},
    {"cache_home_not_the_users", [](const std::string& root) { MakeFolder(root + "home/.cache", false); },
     "home/.cache/quorvel-search/", EACCES},
};

class WebDataPrepareTest : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(WebDataPrepareTest, MadePrivateOrRefused) {
  const PrepareCase& c = GetParam();
  TempDirectory directory;
  const std::string root = directory.path();
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  MakeFolder(root + "home", true);
  if (c.prepare) c.prepare(root);

  const WebDataFolders folders = ChooseWebDataFolders({"", root + "home", ""});
  const auto result = RunInChild([&](std::string& message) {
    if (!test_support::BecomeNobody()) return 2;
    const auto failure = PrepareWebDataFolders(folders);
    if (!failure) return 0;
    message = failure->folder + " " + std::to_string(failure->code);
    return 1;
  });

  if (*c.failed != '\0') {
    ASSERT_EQ(result.exit_code, 1) << result.message;
    EXPECT_EQ(result.message, root + c.failed + " " + std::to_string(c.code));
    return;
  }
  ASSERT_EQ(result.exit_code, 0) << result.message;
  for (const char* folder :
       {"home/.local", "home/.local/share", "home/.local/share/quorvel-search",
        "home/.local/share/quorvel-search/web", "home/.cache", "home/.cache/quorvel-search"}) {
    const bool program_folder = std::string(folder).find("quorvel-search") != std::string::npos;
    // The program's own folders are narrowed; folders above them it did not make keep their mode.
    const mode_t expected = program_folder || !c.prepare ? 0700 : 0755;
    EXPECT_EQ(ModeOf(root + folder), expected) << folder;
  }
  // The tries leave nothing behind.
  EXPECT_TRUE(std::filesystem::is_empty(root + "home/.local/share/quorvel-search/web"));
  EXPECT_TRUE(std::filesystem::is_empty(root + "home/.cache/quorvel-search"));
}

INSTANTIATE_TEST_SUITE_P(Folders, WebDataPrepareTest, ::testing::ValuesIn(kPrepares),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebDataPrepare, AFullDiskIsRefusedBeforeTheEngineWrites) {
  // A file system of 64 KiB of the test's own, filled up, in a mount namespace of the child's own.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
  TempDirectory directory;
  const std::string home = directory.path() + "home";
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  const auto result = RunInChild([&](std::string& message) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64k") != 0) {
      message = "cannot mount a file system";
      return 2;
    }
    const WebDataFolders folders = ChooseWebDataFolders({"", home, ""});
    for (const std::string& folder : {folders.data, folders.cache}) {
      if (MakePrivateFolder(folder) != 0) return 3;
    }
    const int fill = ::open((home + "/fill").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    const std::string block(4096, 'x');
    while (::write(fill, block.data(), block.size()) > 0) {
    }
    ::close(fill);
    const auto failure = PrepareWebDataFolders(folders);
    if (!failure) return 0;
    message = failure->folder + " " + std::to_string(failure->code);
    return 1;
  });
  if (result.exit_code == 2) GTEST_SKIP() << result.message;
  ASSERT_EQ(result.exit_code, 1) << result.message;
  EXPECT_EQ(result.message, home + "/.local/share/quorvel-search/web/ " + std::to_string(ENOSPC));
}

}  // namespace
}  // namespace quorvel
