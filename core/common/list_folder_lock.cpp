#include "core/common/list_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace quorvel {
namespace {

// flock has no timed form: the wait looks again this often.
constexpr std::chrono::milliseconds kLookAgain{20};

}  // namespace

ListFolderLock::ListFolderLock(const std::string& folder, std::chrono::milliseconds limit) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(kLookAgain);
  }
}

ListFolderLock::~ListFolderLock() {
  // Closing the folder releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace quorvel
