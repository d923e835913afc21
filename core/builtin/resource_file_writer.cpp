#include "core/builtin/resource_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/builtin/builtin_content.h"
#include "core/common/errors.h"

namespace quorvel {
namespace {

// Closing the descriptor also ends its flock, so the file is released on every path.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

void WriteResourceToFile(std::string_view type, std::string_view name, const std::string& path) {
  const std::span<const unsigned char> bytes = FindResource(type, name);

  // The file is emptied only once the lock is ours: a list that someone is reading (shared lock) or
  // writing (exclusive lock) is left exactly as it was, and that is a failure to create the file.
  OpenFile file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (file.fd() < 0) throw CannotCreateFileError(path, errno);
  if (::flock(file.fd(), LOCK_EX | LOCK_NB) != 0 || ::ftruncate(file.fd(), 0) != 0) {
    throw CannotCreateFileError(path, errno);
  }

  if (bytes.empty()) return;
  const ssize_t written = ::write(file.fd(), bytes.data(), bytes.size());
  if (written < 0 || static_cast<std::size_t>(written) != bytes.size()) throw StreamWriteError();
}

}  // namespace quorvel
