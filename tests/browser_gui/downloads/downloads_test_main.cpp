// The download tests run in a home of their own: its download folder is set in the desktop's
// user-dirs file, which the toolkit reads once, so it is set up here before anything starts. A test
// that needs its own file system (a full disk, a read-only folder) runs this program again in a
// mount namespace of its own (QUORVEL_TEST_MOUNT), which is made here while the process has one
// thread only.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/apptrait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "browser/downloads/download_manager.h"
#include "browser/input/message_hook.h"
#include "downloads_test_support.h"
#include "tests_in_main_loop.h"

class TestApp : public wxApp {
 public:
  bool OnInit() override {
    // Tests close the program's window; the tests go on after it.
    SetExitOnFrameDelete(false);
    return true;
  }
  wxAppTraits* CreateTraits() override { return quorvel::CreateAppTraitsKeepingHook(); }
};

wxIMPLEMENT_APP_NO_MAIN(TestApp);

namespace {

// "tmpfs:OPTIONS" mounts a fresh tmpfs with those options over the download folder.
bool MountAsAsked(const char* request, const std::string& folder) {
  const std::string options = std::string(request).substr(std::strlen("tmpfs:"));
  if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    std::fprintf(stderr, "cannot mount a tmpfs over %s: %s\n", folder.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string home;
  const bool own_home = std::getenv(quorvel::testing::kTestHomeVariable) == nullptr;
  if (own_home) {
    char pattern[] = "/tmp/quorvel-downloads-XXXXXX";
    if (!::mkdtemp(pattern)) return 2;
    home = pattern;
    ::setenv(quorvel::testing::kTestHomeVariable, home.c_str(), 1);
  } else {
    home = std::getenv(quorvel::testing::kTestHomeVariable);
  }
  const std::string downloads = home + "/Downloads";
  std::filesystem::create_directories(downloads);
  std::filesystem::create_directories(home + "/.config");
  std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads << "\"\n";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  // The file dialog's settings stay in memory, not in the machine's settings store.
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  if (const char* mount = std::getenv(quorvel::testing::kTestMountVariable)) {
    if (!MountAsAsked(mount, downloads)) return quorvel::testing::kMountRefused;
  }

  // A try after a cut comes within moments rather than seconds; the stall limit stays the users'.
  quorvel::TransferTimings timings;
  timings.retry_pauses = {std::chrono::milliseconds(50), std::chrono::milliseconds(100),
                          std::chrono::milliseconds(200)};
  quorvel::DownloadManager::Instance().SetTimings(timings);
  const int result = quorvel::testing::RunAllTestsInMainLoop(argc, argv);
  if (own_home) {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }
  return result;
}
