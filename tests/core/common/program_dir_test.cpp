#include "core/common/program_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace quorvel {
namespace {

TEST(ApplicationTitleTest, FileNameCutAtTheFirstDotWithTheRestInLowerCase) {
  const struct {
    const char* executable;
    const char* title;
  } cases[] = {
      {"SITELIST.EXE", "Sitelist"},
      {"/a/b/quorvel-search", "quorvel-search"},
      {"/opt/Tools.v2/QUORVEL.Search.bin", "Quorvel"},
      {"/opt/x/.hidden", ""},
      {"\xD6\xD0Search", "\xD6\xD0search"},
      // A GBK name: the trail byte of a double-byte character is no letter to lower.
      {"/opt/\xB0\x41\xB0\x42X", "\xB0\x41\xB0\x42x"},
      // A UTF-8 name, as this system writes file names: only its ASCII letters change.
      {"/opt/\xE4\xB8\xAD" "AB.bin", "\xE4\xB8\xAD" "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.executable), c.title) << c.executable;
}

TEST(DirectoryOfTest, KeepsEverythingUpToTheLastSlash) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"/a/b/quorvel-search", "/a/b/"},
      {"/quorvel-search", "/"},
      {"quorvel-search", ""},
      // The second byte of this GBK character is 0x5C, the backslash; it separates nothing.
      {"/opt/\x81\x5C/quorvel-search", "/opt/\x81\x5C/"},
      {"/opt/\x81\x5Cquorvel-search", "/opt/"},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
}

TEST(ProgramDirectoryTest, IsTheRunningExecutablesDirectory) {
  const std::string directory = ProgramDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '/');
  EXPECT_EQ(std::filesystem::path(directory + "x").parent_path(),
            std::filesystem::read_symlink("/proc/self/exe").parent_path());
  EXPECT_EQ(ListFilePath(), directory + "Website_sffb.txt");
}

}  // namespace
}  // namespace quorvel
