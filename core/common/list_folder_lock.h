#pragma once

#include <chrono>
#include <string>

namespace quorvel {

// How long a start waits for another copy's start to finish with the list file's folder: that copy's
// refresh (at most 11 s against any publisher), its built-in copy and its reading of the list.
inline constexpr std::chrono::milliseconds kListFolderWait{15000};

// Holds the list file's folder for one start: the refresh, the built-in copy and the reading of the
// list, as one step. A second copy started meanwhile (a second start from the menu while the first
// still waits for its publisher) waits here instead of removing and re-creating the file under the
// first, which would end one of them in the error box. The lock is the folder's own (flock), so no
// file is left behind, and it ends with the process however that ends.
class ListFolderLock {
 public:
  // Waits at most `limit` for the folder. A copy that holds it longer, or a folder that cannot be
  // opened, is not waited for: the start then goes on as it would without the lock.
  ListFolderLock(const std::string& folder, std::chrono::milliseconds limit);
  ~ListFolderLock();
  ListFolderLock(const ListFolderLock&) = delete;
  ListFolderLock& operator=(const ListFolderLock&) = delete;

  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace quorvel
