/*
 * Decides which folder holds the list file, and makes that folder when it lies in the user's data
 * folder. The environment is read into a UserFolders value first, and the choice then works from
 * that value and the folders passed in. An installed copy skips the write probe and goes straight
 * to the data folder; another copy goes there only when the probe fails. Failures to make the
 * folder travel as errno values until the choice turns them into an exception.
 */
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

// The base directory rules ignore a relative variable.
std::string BaseHome(const std::string& variable, const std::string& home, const char* below_home) {
  if (!variable.empty() && variable.front() == '/') return WithSlash(variable);
  // Without this, an empty home would become "/" and the result a folder under the root, such as
  // "/.cache/".
  if (home.empty()) return {};
  return WithSlash(home) + below_home;
}

// The same folder named with or without "/" at its end, through symbolic links when it is there.
std::string Canonical(std::string_view folder) {
  std::string path(folder);
  // realpath allocates the result, hence the free; for a folder that does not exist it returns
  // null and the name is compared as spelled.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  return WithSlash(path);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Walks the path one slash at a time, starting past the root: "/home/u/.local" tries "/home",
// "/home/u", then "/home/u/.local". A step that is already a folder is passed over with its mode
// unchanged.
int MakePrivateFolder(const std::string& folder) {
  const std::string path = WithSlash(folder);
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string step = path.substr(0, slash);
    if (::mkdir(step.c_str(), 0700) == 0) {
      // The mode asked for, whatever the umask takes away.
      ::chmod(step.c_str(), 0700);
    } else if (const int code = errno; !IsFolder(step)) {
      // EEXIST here means that something other than a folder has the name, so the caller is told
      // ENOTDIR.
      return code == EEXIST ? ENOTDIR : code;
    }
  }
  // Made wider by an earlier version, or by the engine's own defaults before the program chose.
  const std::string last = path.substr(0, path.size() - 1);
  struct stat info {};
  if (::stat(last.c_str(), &info) != 0) return errno;
  // Only the owner's folder is narrowed; one with another owner keeps its bits and still counts as
  // there.
  if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid()) ::chmod(last.c_str(), 0700);
  return 0;
}

bool CanCreateAndRemoveFilesIn(const std::string& directory) {
  // mkostemp writes the unique name over the X's in place, so `probe` names the real file when it
  // is unlinked.
  std::string probe = directory + ".quorvel-search-XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return ::unlink(probe.c_str()) == 0;
}

std::string UserDataHome(const UserFolders& user) {
  return BaseHome(user.data_home, user.home, ".local/share/");
}

std::string UserCacheHome(const UserFolders& user) { return BaseHome(user.cache_home, user.home, ".cache/"); }

UserFolders CurrentUserFolders() {
  UserFolders user;
  if (const char* data_home = std::getenv("XDG_DATA_HOME")) user.data_home = data_home;
  if (const char* home = std::getenv("HOME")) user.home = home;
  if (const char* cache_home = std::getenv("XDG_CACHE_HOME")) user.cache_home = cache_home;
  if (user.home.empty()) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no figure to offer; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
      // pw_dir points into `buffer`, so the text is copied before the buffer goes.
      user.home = found->pw_dir;
    }
  }
  return user;
}

std::string ChooseListFileDirectory(std::string_view program_directory, const UserFolders& user,
                                    const std::vector<std::string>& install_directories) {
  const std::string program(program_directory);
  bool installed = false;
  for (const std::string& folder : install_directories) {
    if (!folder.empty() && Canonical(folder) == Canonical(program)) installed = true;
  }
  // The order matters: for an installed copy the probe is never run, so no file is created there.
  if (!installed && CanCreateAndRemoveFilesIn(program)) return program;
  const std::string data_home = UserDataHome(user);
  if (data_home.empty()) {
    // No home to hold the data folder: the list file can be created nowhere.
    throw CannotCreateFileError(
        "~/.local/share/" + std::string(kDataFolderName) + "/" + std::string(kListFileName), ENOENT);
  }
  const std::string folder = data_home + std::string(kDataFolderName) + "/";
  if (const int code = MakePrivateFolder(folder); code != 0) {
    throw CannotCreateFileError(folder + std::string(kListFileName), code);
  }
  return folder;
}

std::vector<std::string> InstallDirectories() { return {QUORVEL_INSTALL_BINDIR, QUORVEL_PACKAGE_BINDIR}; }

std::string ListFileDirectory() {
  // Initialised once: a throw leaves it unset and the next call tries again, while after a success
  // later changes to the environment have no effect.
  static const std::string directory =
      ChooseListFileDirectory(ProgramDirectory(), CurrentUserFolders(), InstallDirectories());
  return directory;
}

}  // namespace quorvel
