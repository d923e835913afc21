// Where the list file lives: the program directory when the user can write there, the user's data
// folder otherwise. Every case runs over real folders as the unprivileged user nobody, for whom
// permissions hold (root may write anywhere).
#include "core/common/list_file_place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/common/errors.h"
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

struct PlaceCase {
  const char* name;
  bool program_writable;  // the program directory belongs to the user
  const char* data_home;  // $XDG_DATA_HOME under the test's folder ("" unset, "rel:" kept as given)
  const char* home;       // $HOME under the test's folder ("" empty)
  std::function<void(const std::string& root)> prepare;  // further folders, made as root
  const char* place;              // the chosen folder under the test's folder, or "" when the choice fails
  mode_t place_mode;              // the chosen folder's mode afterwards
  const char* error;              // the error's message, ROOT standing for the test's folder
  const char* install = nullptr;  // the folder the copy was installed to, under the test's folder
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

const PlaceCase kCases[] = {
    {"writable_program_directory", true, "data", "home", nullptr, "program/", 0755, ""},
    {"read_only_program_directory", false, "data", "home", nullptr, "data/quorvel-search/", 0700, ""},
    {"xdg_data_home_unset", false, "", "home", nullptr, "home/.local/share/quorvel-search/", 0700, ""},
    // The base directory rules ignore a relative XDG_DATA_HOME.
    {"xdg_data_home_relative", false, "rel:data", "home", nullptr, "home/.local/share/quorvel-search/", 0700,
     ""},
    // An empty HOME does not matter while XDG_DATA_HOME names the place; without it there is none.
    {"home_empty_xdg_data_home_absolute", false, "data", "", nullptr, "data/quorvel-search/", 0700, ""},
    {"home_empty_xdg_data_home_unset", false, "", "", nullptr, "", 0,
     "Cannot create file \"~/.local/share/quorvel-search/Website_sffb.txt\". No such file or directory"},
    // A folder that is there, made wider by an earlier version, is narrowed.
    {"data_folder_already_there", false, "data", "home",
     [](const std::string& root) { MakeFolder(root + "data/quorvel-search", true); }, "data/quorvel-search/",
     0700, ""},
    // A copy run from the folder it was installed to never writes there, even where it could (root in
    // /usr/bin); named with or without its "/", or through a link. A copy anywhere else keeps the rule.
    {"installed_copy", true, "data", "home", nullptr, "data/quorvel-search/", 0700, "", "program"},
    {"installed_copy_named_with_slash", true, "data", "home", nullptr, "data/quorvel-search/", 0700, "",
     "program/"},
    {"installed_copy_through_a_link", true, "data", "home",
     [](const std::string& root) { ASSERT_EQ(::symlink("program", (root + "bin").c_str()), 0); },
     "data/quorvel-search/", 0700, "", "bin"},
    {"copy_outside_the_install_folder", true, "data", "home", nullptr, "program/", 0755, "", "other"},
    {"installed_copy_without_a_data_folder", true, "locked", "home",
     [](const std::string& root) { MakeFolder(root + "locked", false); }, "", 0,
     "Cannot create file \"ROOTlocked/quorvel-search/Website_sffb.txt\". Permission denied", "program"},
    {"data_home_not_writable", false, "locked", "home",
     [](const std::string& root) { MakeFolder(root + "locked", false); }, "", 0,
     "Cannot create file \"ROOTlocked/quorvel-search/Website_sffb.txt\". Permission denied"},
    {"a_file_where_the_data_folder_belongs", false, "data", "home",
     [](const std::string& root) {
       ::close(::open((root + "data/quorvel-search").c_str(), O_CREAT | O_WRONLY, 0644));
     },
     "", 0, "Cannot create file \"ROOTdata/quorvel-search/Website_sffb.txt\". Not a directory"},
};

class ListFilePlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ListFilePlaceTest, ChosenAsTheUserCanWrite) {
  const PlaceCase& c = GetParam();
  TempDirectory directory;
  const std::string root = directory.path();
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  MakeFolder(root + "program", c.program_writable);
  MakeFolder(root + "data", true);
  MakeFolder(root + "home", true);
  if (c.prepare) c.prepare(root);

  UserFolders user;
  const std::string data_home = c.data_home;
  if (data_home.rfind("rel:", 0) == 0) {
    user.data_home = data_home.substr(4);
  } else if (!data_home.empty()) {
    user.data_home = root + data_home;
  }
  if (*c.home != '\0') user.home = root + c.home;
  const auto result = RunInChild([&](std::string& message) {
    if (!test_support::BecomeNobody()) return 2;
    try {
      message = ChooseListFileDirectory(root + "program/", user,
                                        {root + "elsewhere/", c.install ? root + c.install : ""});
      return 0;
    } catch (const Error& error) {
      message = error.what();
      return 1;
    }
  });

  std::string error = c.error;
  if (const auto at = error.find("ROOT"); at != std::string::npos) error.replace(at, 4, root);
  if (error.empty()) {
    ASSERT_EQ(result.exit_code, 0) << result.message;
    EXPECT_EQ(result.message, root + c.place);
  } else {
    ASSERT_EQ(result.exit_code, 1) << result.message;
    EXPECT_EQ(result.message, error);
  }
  // The try leaves nothing behind in the program directory.
  EXPECT_TRUE(std::filesystem::is_empty(root + "program"));
  if (error.empty()) {
    EXPECT_EQ(ModeOf(root + c.place), c.place_mode);
  }
  // Every folder made above the data folder is the user's alone too.
  if (std::string(c.place) == "home/.local/share/quorvel-search/") {
    EXPECT_EQ(ModeOf(root + "home/.local"), 0700u);
    EXPECT_EQ(ModeOf(root + "home/.local/share"), 0700u);
  } else {
    EXPECT_FALSE(std::filesystem::exists(root + "home/.local"));
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, ListFilePlaceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListFilePlace, TheProgramDirectoryForItsOwnerEvenWithoutWriteBits) {
  // Permission bits are not the test: root may write where the bits say nobody may.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, for whom the bits do not hold";
  TempDirectory directory;
  const std::string program = directory.path() + "program/";
  ASSERT_EQ(::mkdir(program.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
  const UserFolders user{directory.path() + "data", directory.path(), ""};
  EXPECT_EQ(ChooseListFileDirectory(program, user, {}), program);
  EXPECT_TRUE(std::filesystem::is_empty(program));
  // Root starting the installed copy: the user's data folder, and not even a probe in the install folder.
  EXPECT_EQ(ChooseListFileDirectory(program, user, {program}), directory.path() + "data/quorvel-search/");
  EXPECT_TRUE(std::filesystem::is_empty(program));
}

TEST(ListFilePlace, ThePackagesFolderCountsAsInstalledWhateverTheBuildsPrefix) {
  // The Debian package is made from a build configured for /usr/local and installs in /usr.
  const std::vector<std::string> folders = InstallDirectories();
  EXPECT_NE(std::find(folders.begin(), folders.end(), "/usr/bin"), folders.end());
  EXPECT_NE(std::find(folders.begin(), folders.end(), QUORVEL_TEST_INSTALL_BINDIR), folders.end());
}

}  // namespace
}  // namespace quorvel
