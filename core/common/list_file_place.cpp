#include "core/common/list_file_place.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/common/errors.h"
#include "core/common/program_dir.h"

namespace quorvel {
namespace {

std::string WithSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

// Creates a file of its own in `directory` and removes it again: what the refresh does to the list file.
bool CanCreateAndRemoveFilesIn(const std::string& directory) {
  std::string probe = directory + ".quorvel-search-XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return ::unlink(probe.c_str()) == 0;
}

std::string DataHome(const UserFolders& user) {
  // The base directory rules ignore a relative XDG_DATA_HOME.
  if (!user.data_home.empty() && user.data_home.front() == '/') return WithSlash(user.data_home);
  return WithSlash(user.home) + ".local/share/";
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes `folder` (ending with "/") and every missing folder above it, each with mode 0700.
// Returns 0 when the folder is there, else the errno of the step that failed.
int MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    const std::string step = folder.substr(0, slash);
    if (::mkdir(step.c_str(), 0700) == 0) {
      // The mode asked for, whatever the umask takes away.
      ::chmod(step.c_str(), 0700);
    } else if (const int code = errno; !IsFolder(step)) {
      return code == EEXIST ? ENOTDIR : code;
    }
  }
  return 0;
}

}  // namespace

UserFolders CurrentUserFolders() {
  UserFolders user;
  if (const char* data_home = std::getenv("XDG_DATA_HOME")) user.data_home = data_home;
  if (const char* home = std::getenv("HOME")) user.home = home;
  if (user.home.empty()) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
      user.home = found->pw_dir;
    }
  }
  return user;
}

std::string ChooseListFileDirectory(std::string_view program_directory, const UserFolders& user) {
  const std::string program(program_directory);
  if (CanCreateAndRemoveFilesIn(program)) return program;
  if (user.home.empty() && (user.data_home.empty() || user.data_home.front() != '/')) {
    // No home to hold the data folder: the list file can be created nowhere.
    throw CannotCreateFileError(
        "~/.local/share/" + std::string(kDataFolderName) + "/" + std::string(kListFileName), ENOENT);
  }
  const std::string folder = DataHome(user) + std::string(kDataFolderName) + "/";
  if (const int code = MakeFolders(folder); code != 0) {
    throw CannotCreateFileError(folder + std::string(kListFileName), code);
  }
  return folder;
}

std::string ListFileDirectory() {
  static const std::string directory = ChooseListFileDirectory(ProgramDirectory(), CurrentUserFolders());
  return directory;
}

}  // namespace quorvel
