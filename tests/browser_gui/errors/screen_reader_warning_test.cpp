// A screen reader's user can pass the certificate warning: its buttons, pressed through AT-SPI as a
// reader presses them (screen_reader_press.py), reveal the details and continue, with the same delay as
// any press. Run by its own entry in ctest, on an accessibility bus of its own; skipped elsewhere.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/browser_gui/errors/failure_page_driver.h"
#include "tests/browser_gui/errors/self_signed_site.h"

namespace quorvel::testing {
namespace {

// Starts the reader's press of the button named `name` in this process's pages: it waits up to
// `seconds` for the button, then presses it.
class ReaderPress {
 public:
  ReaderPress(const std::string& name, double seconds) {
    const std::string script = std::string(QUORVEL_BROWSER_GUI_TEST_DIR) + "/errors/screen_reader_press.py";
    const std::string pid = std::to_string(getpid());
    const std::string wait = std::to_string(seconds);
    // Debian's Python, whose packages hold the reader's library (python3-pyatspi).
    const char* argv[] = {"/usr/bin/python3", script.c_str(), pid.c_str(), name.c_str(), wait.c_str(), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                       &child_, &error)) {
      ADD_FAILURE() << "the reader could not start: " << error->message;
      g_error_free(error);
      return;
    }
    g_child_watch_add(
        child_,
        [](GPid pid, gint status, gpointer data) {
          auto* self = static_cast<ReaderPress*>(data);
          self->status_ = status;
          self->ended_ = true;
          g_spawn_close_pid(pid);
        },
        this);
  }
  ~ReaderPress() {
    if (child_ && !ended_) {
      kill(child_, SIGKILL);
      RunUntil([this] { return ended_; }, 5000);
    }
  }

  // Runs the main loop, which answers the reader, until it has pressed (or given up).
  bool Pressed(int timeout_ms = 40000) {
    return RunUntil([this] { return ended_; }, timeout_ms) && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  }

 private:
  GPid child_ = 0;
  bool ended_ = false;
  gint status_ = -1;
};

TEST(CertificateByScreenReader, PassesTheWarningWithItsButtonsPressedThroughAtSpi) {
  if (!std::getenv("QUORVEL_TEST_ACCESSIBILITY_BUS")) GTEST_SKIP() << "needs an accessibility bus of its own";
  SelfSignedSite site;
  ASSERT_TRUE(site.running());
  PaneWindow window;
  WebKitWebView* view = PageOf(window);

  // Pressed the moment the reader finds it, within the warning's first second: it counts for nothing,
  // as a click would. The reader is ready and waiting before the warning shows.
  {
    ReaderPress early("Advanced", 30);
    window.Pane().NavigateTo(site.Url());
    ASSERT_TRUE(window.WaitForTitle(kWarningTitle)) << window.Title();
    const gint64 shown_us = g_get_monotonic_time();
    ASSERT_TRUE(early.Pressed()) << "the reader found no Advanced button on the warning";
    const gint64 pressed_after_ms = (g_get_monotonic_time() - shown_us) / 1000;
    RunUntil([] { return false; }, 500);
    // A reader slower than the delay pressed for real; the next warning is a fresh one all the same.
    if (pressed_after_ms < 900) {
      EXPECT_EQ(ElementText(view, "problems"), "no problems") << "pressed " << pressed_after_ms << " ms after";
    } else {
      std::printf("the reader pressed only %lld ms after the warning showed: its delay is not proven here\n",
                  static_cast<long long>(pressed_after_ms));
    }
  }

  // After the delay, the reader's press of Advanced shows the details, and its press of the way past
  // continues to the site.
  window.Pane().NavigateTo(site.Url());
  ASSERT_TRUE(RunUntil([&] { return window.Title() == kWarningTitle && !WarningRevealed(view); }));
  LetThePressDelayPass();
  {
    ReaderPress advanced("Advanced", 30);
    ASSERT_TRUE(advanced.Pressed());
  }
  ASSERT_TRUE(RunUntil([&] { return WarningRevealed(view); })) << "the reader's press of Advanced did nothing";
  EXPECT_EQ(site.Requests(), 0);
  LetThePressDelayPass();
  {
    ReaderPress proceed("Continue to this site anyway", 30);
    ASSERT_TRUE(proceed.Pressed());
  }
  EXPECT_TRUE(window.WaitForTitle(kSelfSignedSiteTitle)) << window.Title();
  EXPECT_EQ(site.Requests(), 1);
}

}  // namespace
}  // namespace quorvel::testing
