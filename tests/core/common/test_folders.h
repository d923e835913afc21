#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Folders for the tests of where the program keeps its files: owned by the unprivileged user or by
// root, which the tests then run as.
namespace quorvel::test_folders {

inline constexpr uid_t kNobody = 65534;

// A folder owned by nobody when `users`, else by root, with `mode`.
inline void MakeFolder(const std::string& path, bool users, mode_t mode = 0755) {
  ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  if (users) {
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  }
}

inline mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace quorvel::test_folders
