#include "browser/downloads/download_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "browser/downloads/download_destination.h"

namespace quorvel {
namespace {

// Enough for every copy of one name a user keeps; beyond it the folder is full of leftovers.
constexpr int kPartAttempts = 1000;

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

PartFile ReservePartFile(std::string_view destination,
                         const std::function<bool(const std::string&)>& in_use) {
  for (int attempt = 0; attempt < kPartAttempts; ++attempt) {
    const std::string path = PartFileName(destination, attempt);
    if (in_use(path) || Exists(EngineWorkFileName(path))) continue;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return {path, 0};
    }
    if (errno != EEXIST) return {{}, errno};
  }
  return {{}, EEXIST};
}

namespace {

// Renames without ever replacing a file: EEXIST when the name is taken.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a second link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  // Nor links (FAT): look, then rename, the best such a file system allows.
  if (Exists(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string NumberedName(std::string_view destination, int number) {
  const std::size_t slash = destination.rfind('/');
  const std::size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = destination.rfind('.');
  if (dot == std::string_view::npos || dot <= name_at) dot = destination.size();
  return std::string(destination.substr(0, dot)) + " (" + std::to_string(number) + ")" +
         std::string(destination.substr(dot));
}

PlacedFile PlaceWholeFile(const std::string& part, const std::string& destination, bool replace) {
  if (replace) return {destination, ::rename(part.c_str(), destination.c_str()) == 0 ? 0 : errno};
  for (int number = 1; number < kPartAttempts; ++number) {
    const std::string path = number == 1 ? destination : NumberedName(destination, number);
    const int error = RenameWithoutReplacing(part, path);
    if (error != EEXIST) return {path, error};
  }
  return {destination, EEXIST};
}

PartFileLock::PartFileLock(const std::string& part) {
  fd_ = ::open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;  // a folder that takes no file: the download's requests will say why
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  held_by_another_ = errno == EWOULDBLOCK;
  ::close(fd_);
  fd_ = -1;
}

PartFileLock::~PartFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

PartFileLock::PartFileLock(PartFileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), held_by_another_(other.held_by_another_) {}

PartFileLock& PartFileLock::operator=(PartFileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    held_by_another_ = other.held_by_another_;
  }
  return *this;
}

void RemovePartFiles(const std::string& part) {
  if (part.empty()) return;
  ::unlink(part.c_str());
  ::unlink(EngineWorkFileName(part).c_str());
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

}  // namespace quorvel
