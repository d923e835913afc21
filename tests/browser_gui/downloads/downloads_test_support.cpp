/*
 * Gives the download tests their tools: folder and byte helpers, child runs of the test program,
 * scripted HTTP answers, and a view of what the downloads window shows. Child runs start in
 * StartSelf, which hands back a pid and the read end of a pipe; RunSelf drains that pipe until the
 * child ends, while SelfRun keeps it open so a test can wait for a line and then kill the child.
 * The row readers look a download up in the manager's window afresh at each call. State shared
 * between tests lies in the environment and in DownloadManager, which CloseDownloads clears
 * between them.
 */
#include "downloads_test_support.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/translation.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/search_application.h"
#include "browser/downloads/download_manager.h"
#include "browser/downloads/downloads_window.h"
#include "tests/browser_gui/pane_window.h"
#include "tests/browser_gui/run_until.h"
#include "tests/support/temp_directory.h"

namespace quorvel::testing {
namespace {

constexpr std::chrono::seconds kChildRunLimit{120};

}  // namespace

// Needs the home variable, which main sets before the tests run; unset, the string would be built
// from a null pointer.
std::string DownloadFolderPath() { return std::string(std::getenv(kTestHomeVariable)) + "/Downloads"; }

// A folder that cannot be opened gives an empty list, the same as an empty folder. The names are
// sorted because directory order is unspecified.
std::vector<std::string> FolderListing(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The marker keeps a missing file apart from an empty one, which gives "".
  if (!in) return "(no file)";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Removes what is in the folder but keeps the folder itself, since the downloads go on using it.
void EmptyFolder(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::filesystem::remove_all(entry.path(), error);
  }
}

std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The i / 251 term breaks the period of 256 that i * 7 alone would have: byte 0 is 0, but byte
  // 256 is (1792 + 1) & 0xFF = 1.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

namespace {

// Starts this program again on `filter` with `environment` set; its output comes through the pipe.
pid_t StartSelf(const std::string& filter,
                const std::vector<std::pair<std::string, std::string>>& environment, int& output_fd) {
  int output[2];
  // Both ends close on exec, but the copies dup2 makes on 1 and 2 do not. The child's output is
  // thus its only hold on the pipe, and once the parent closes its own write end, reading meets
  // end of file when the child is gone.
  if (::pipe2(output, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(output[1], 1);
    ::dup2(output[1], 2);
    // The rest of the environment is inherited, the test home included, so the child's main works
    // in the parent's home and leaves its removal to the parent.
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    const std::string filter_option = "--gtest_filter=" + filter;
    ::execl("/proc/self/exe", "downloads_gui_tests", filter_option.c_str(), "--gtest_also_run_disabled_tests",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  output_fd = output[0];
  return pid;
}

}  // namespace

SelfRun::SelfRun(const std::string& filter,
                 const std::vector<std::pair<std::string, std::string>>& environment) {
  pid_ = StartSelf(filter, environment, fd_);
}

SelfRun::~SelfRun() {
  Kill();
  if (fd_ >= 0) ::close(fd_);
}

// Searches everything read since the start, so a line that came during an earlier call is found at
// once, as is one split over two reads. False also means the output ended or could not be read.
bool SelfRun::WaitForLine(const std::string& line, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (output_.find(line) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Each poll gets only the time left, so a child that keeps printing other lines cannot stretch
    // the limit.
    pollfd readable{fd_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got <= 0) return false;
    output_.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

void SelfRun::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Makes a second call do nothing: the destructor calls Kill again, and a pid already waited for
  // may belong to another process by then.
  pid_ = -1;
}

test_support::ChildResult RunSelfWithMount(const std::string& filter, const std::string& mount) {
  return RunSelf(filter, {{kTestMountVariable, mount}});
}

test_support::ChildResult RunSelf(const std::string& filter,
                                  const std::vector<std::pair<std::string, std::string>>& environment) {
  int output[2] = {-1, -1};
  const pid_t pid = StartSelf(filter, environment, output[0]);
  if (pid < 0) return {};
  test_support::ChildResult result;
  // A child run that hangs (a dialog never answered, an engine that never reports the end) would
  // otherwise hold this program until ctest's limit.
  const auto deadline = std::chrono::steady_clock::now() + kChildRunLimit;
  char chunk[4096];
  bool timed_out = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{output[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) {
      timed_out = true;
      break;
    }
    const ssize_t got = ::read(output[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.message.append(chunk, got);
  }
  ::close(output[0]);
  // Its output closed, the child may still be on its way out: it has what is left of the limit.
  int status = 0;
  // Waits without blocking, so that a child which closed its output but never exits still meets
  // the deadline.
  while (!timed_out && ::waitpid(pid, &status, WNOHANG) == 0) {
    timed_out = std::chrono::steady_clock::now() >= deadline;
    if (!timed_out) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (timed_out) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  if (timed_out) {
    result.message += "\n(the child run of " + filter + " was still running after " +
                      std::to_string(kChildRunLimit.count()) + " s, and was killed)";
  } else if (WIFEXITED(status)) {
    // A child ended by a signal sets no exit code; the result keeps the one it was made with.
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

std::string Head(const std::string& headers, std::size_t length) {
  return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(length) +
         "\r\nConnection: close\r\n\r\n";
}

test_support::ServerScript Whole(const std::string& headers, const std::string& body) {
  return {test_support::ServerStep::Send(Head(headers, body.size()) + body),
          test_support::ServerStep::Close()};
}

// The head announces the full body length though only `first` bytes follow it, so the download
// knows its size while it is held. `first` must not exceed the body's size, or substr throws.
// `release` is held by reference and must outlive the script.
test_support::ServerScript HeldAfter(const std::string& headers, const std::string& body, std::size_t first,
                                     const std::atomic<bool>& release, std::chrono::milliseconds limit) {
  return {test_support::ServerStep::Send(Head(headers, body.size()) + body.substr(0, first)),
          test_support::ServerStep::Run([&release, limit] {
            // The limit counts from when this step runs, not from when the script is built.
            const auto deadline = std::chrono::steady_clock::now() + limit;
            while (!release && std::chrono::steady_clock::now() < deadline) {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
          }),
          test_support::ServerStep::Send(body.substr(first)), test_support::ServerStep::Close()};
}

// On a timeout this still returns the last download, which may be null or still running, so
// callers check it.
Download* WaitForLastDownloadEnd(int timeout_ms) {
  RunUntil(
      [] {
        Download* download = LastDownload();
        return download && download->GetState() == Download::State::kEnded;
      },
      timeout_ms);
  return LastDownload();
}

// The manager's list owns the download; the pointer is good only while it stays there.
Download* LastDownload() {
  const auto& downloads = DownloadManager::Instance().Downloads();
  return downloads.empty() ? nullptr : downloads.back().get();
}

namespace {

DownloadRow* RowOf(const Download& download) {
  DownloadsWindow* window = DownloadManager::Instance().Window();
  if (!window) return nullptr;
  for (DownloadRow* row : window->Rows()) {
    // Compares addresses rather than names, since two downloads may show the same name.
    if (&row->GetDownload() == &download) return row;
  }
  return nullptr;
}

}  // namespace

std::string RowName(const Download& download) {
  DownloadRow* row = RowOf(download);
  return row ? ShownText(*row->NameText()) : std::string();
}

std::string RowSource(const Download& download) {
  DownloadRow* row = RowOf(download);
  return row ? ShownText(*row->SourceText()) : std::string();
}

std::string RowStatus(const Download& download) {
  DownloadRow* row = RowOf(download);
  return row ? ShownText(*row->StatusText()) : std::string();
}

void CloseDownloads() {
  DownloadManager& manager = DownloadManager::Instance();
  // Taken before the close and afterwards only compared, never followed. With no window the
  // pointer is null, which the list does not hold, so the wait ends at once.
  wxWindow* window = manager.Window();
  // A test's asker may capture that test's locals, so it goes before the next test can reach it.
  manager.SetDestinationAsker(nullptr);
  manager.CancelAll(DownloadManager::OwnDownloads::kCancel);
  DownloadsAllowClose(nullptr, /*may_refuse=*/false);
  // The toolkit deletes the window when it is next idle.
  RunUntil([&] { return wxTopLevelWindows.Find(window) == nullptr; }, 5000);
}

// LC_ALL and LC_MESSAGES outrank LANG and would hide it. The lookup prefix is added once however
// often this is called, and the language is chosen last, when both are in place.
void SetLanguageEnvironment(const char* lang, const char* language) {
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", lang, 1);
  setenv("LANGUAGE", language, 1);
  // The test program is not where the program is: the build's catalogs are found from here.
  static const bool catalogs_found = [] {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(QUORVEL_BUILD_LOCALE_DIR);
    return true;
  }();
  (void)catalogs_found;
  UseUserLanguage();
}

}  // namespace quorvel::testing
