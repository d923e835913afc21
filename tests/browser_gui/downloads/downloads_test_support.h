#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "browser/downloads/download.h"
#include "tests/support/child_process.h"
#include "tests/support/file_hash.h"
#include "tests/support/server_script.h"

namespace quorvel::testing {

// The test program's own home, where its download folder is ("HOME/Downloads").
inline constexpr const char* kTestHomeVariable = "QUORVEL_DOWNLOAD_TEST_HOME";
// Set in a child run: what to mount over the download folder ("tmpfs:size=64k", "tmpfs:ro").
inline constexpr const char* kTestMountVariable = "QUORVEL_TEST_MOUNT";
inline constexpr int kMountRefused = 77;

std::string DownloadFolderPath();
// The names in a folder, sorted.
std::vector<std::string> FolderListing(const std::string& folder);
std::string FileBytes(const std::string& path);
void EmptyFolder(const std::string& folder);
// `size` bytes that differ from position to position, so a piece out of place shows.
std::string PatternBytes(std::size_t size);
using test_support::FileSha256;
using test_support::Sha256;

// Sets the desktop's language as LANG and LANGUAGE give it (LC_ALL and LC_MESSAGES unset) and has the
// program choose its texts' language from it, with the build's catalogs.
void SetLanguageEnvironment(const char* lang, const char* language);

// Runs the tests matching `filter` (disabled ones included) in this test program again, with
// `mount` over the download folder; the child's output comes back as its message. A child still
// running after two minutes is killed (exit code -1, the message says so).
test_support::ChildResult RunSelfWithMount(const std::string& filter, const std::string& mount);
// The same with the given variables set in the child (a proxy, a server's address) and no mount.
test_support::ChildResult RunSelf(const std::string& filter,
                                  const std::vector<std::pair<std::string, std::string>>& environment);

// A child run of this program, started, whose output is read as it comes.
class SelfRun {
 public:
  SelfRun(const std::string& filter, const std::vector<std::pair<std::string, std::string>>& environment);
  ~SelfRun();
  // Reads the child's output until it holds `line` or `timeout_ms` passed.
  bool WaitForLine(const std::string& line, int timeout_ms);
  // Kills it (SIGKILL) and waits for its end.
  void Kill();
  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
};

// An answer's head: 200, the headers given (each ending in CR LF), the length, and a close after it.
std::string Head(const std::string& headers, std::size_t length);
inline const std::string kOctetStream = "Content-Type: application/octet-stream\r\n";
// The whole answer at once, then the close.
test_support::ServerScript Whole(const std::string& headers, const std::string& body);

// An answer with its length that sends its head and the body's first `first` bytes, then holds the
// rest until `release` is set or `limit` has passed, so that a test can look at a download that
// runs; then the rest, and the close.
test_support::ServerScript HeldAfter(const std::string& headers, const std::string& body, std::size_t first,
                                     const std::atomic<bool>& release,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20));

// The download the engine started last, and what its row shows as its name and its status (empty
// while it has none).
Download* LastDownload();
std::string RowName(const Download& download);
std::string RowStatus(const Download& download);
// The site the row says the file comes from ("from HOST").
std::string RowSource(const Download& download);
// Waits until the download the engine started last has ended, and returns it.
Download* WaitForLastDownloadEnd(int timeout_ms = 20000);

// Cancels every download, those the program would keep for the next start too, and closes the
// downloads window, and waits until the window is gone.
void CloseDownloads();

}  // namespace quorvel::testing
