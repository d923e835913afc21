/*
 * Holds the list file open under an exclusive lock and appends body bytes as they arrive. The
 * constructor yields a locked, empty file or throws; Close, also run by the destructor, gives up
 * the descriptor.
 */
#include "core/refresh/exclusive_list_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/errors.h"

namespace quorvel {

ExclusiveListFile::ExclusiveListFile(std::string path) : path_(std::move(path)) {
  ::unlink(path_.c_str());
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // A file that could not be removed may still be overwritten, once it is ours alone.
  if (fd_ < 0 && errno == EEXIST) fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) throw CannotCreateFileError(path_, errno);
  // Truncating only after the lock is won keeps the content of a file that another holder has
  // locked.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd_, 0) != 0) {
    // Saved first, because close may change errno.
    const int code = errno;
    ::close(fd_);
    throw CannotCreateFileError(path_, code);
  }
}

ExclusiveListFile::~ExclusiveListFile() { Close(); }

int ExclusiveListFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    // A short write is normal; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

void ExclusiveListFile::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace quorvel
