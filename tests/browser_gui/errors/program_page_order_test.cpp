// A page of the program's on its way to the engine never overtakes the page the user chose after it:
// the page for a process that ended, the empty page a dropped load is loaded again from, and the
// certificate warning that waits for the engine's word on HSTS. The moments are made exactly: the
// program's page is handed to the engine, or the engine's report of a failure is seen, and the entry
// is chosen in the same turn of the main loop or right after the report.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>

#include "browser/errors/failure_view.h"
#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/browser_gui/errors/failure_page_driver.h"
#include "tests/browser_gui/errors/self_signed_site.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

class ProgramPageOrderTest : public ::testing::Test {
 protected:
  ProgramPageOrderTest()
      : server_(LoopbackHttpServer::Routes{
            {"/before.html", test_support::TitledPage("before")},
            {"/entry.html", test_support::TitledPage("entry")}}) {}

  // The entry is what shows, and stays: nothing the program had on its way replaces it.
  void ExpectTheEntryStays(PaneWindow& window) {
    ASSERT_TRUE(window.WaitForTitle("entry")) << window.Title();
    RunUntil([] { return false; }, 1500);
    EXPECT_EQ(window.Title(), "entry");
    EXPECT_EQ(window.Url(), server_.Url("/entry.html"));
  }

  LoopbackHttpServer server_;
};

TEST_F(ProgramPageOrderTest, AnEntryChosenAsTheEndedPageIsHandedOverCommitsAfterIt) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/before.html"));
  ASSERT_TRUE(window.WaitForTitle("before")) << window.Title();
  const std::size_t committed_before = window.committed.size();
  // The page saying the page's process crashed, and the entry, in one turn.
  ShowEndedPage(PageOf(window), WEBKIT_WEB_PROCESS_CRASHED, false, server_.Url("/before.html").c_str());
  window.Pane().NavigateTo(server_.Url("/entry.html"));
  ExpectTheEntryStays(window);
  // The program's page committed first, the entry after it.
  ASSERT_GE(window.committed.size(), committed_before + 2);
  EXPECT_EQ(window.committed.back(), server_.Url("/entry.html"));
}

// The engine's report of a load it dropped unsent (GIO's "Operation was cancelled", as WebKitGTK on
// libsoup 3 gives it) is made here for a load that never committed, and the entry is chosen as soon as
// the program has answered it with its empty page.
TEST_F(ProgramPageOrderTest, AnEntryChosenRightAfterADropIsNotReplacedByTheDroppedLoad) {
  PaneWindow window;
  window.Pane().NavigateTo(server_.Url("/before.html"));
  ASSERT_TRUE(window.WaitForTitle("before")) << window.Title();
  WebKitWebView* view = PageOf(window);
  const std::string dropped = server_.Url("/before.html?dropped");
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
  gboolean handled = FALSE;
  g_signal_emit_by_name(view, "load-failed", WEBKIT_LOAD_STARTED, dropped.c_str(), error, &handled);
  g_error_free(error);
  ASSERT_TRUE(handled);
  window.Pane().NavigateTo(server_.Url("/entry.html"));
  ExpectTheEntryStays(window);
  const auto paths = server_.RequestedPaths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/before.html?dropped"), 0) << "the dropped load was loaded again";
}

// The certificate warning is shown once the engine has said whether the host is under HSTS; a load
// started before that answer comes is the page the user sees.
TEST_F(ProgramPageOrderTest, ALoadStartedBeforeTheHstsAnswerIsNotReplacedByTheWarning) {
  SelfSignedSite site;
  ASSERT_TRUE(site.running());
  PaneWindow window;
  WebKitWebView* view = PageOf(window);
  struct Chooser {
    PaneWindow* window;
    std::string entry;
    bool reported = false;
  } chooser{&window, server_.Url("/entry.html")};
  // Seen before any handler of the signal: the entry is asked for at once after the report, before
  // the engine can answer the program's question.
  const guint signal = g_signal_lookup("load-failed-with-tls-errors", WEBKIT_TYPE_WEB_VIEW);
  const gulong hook = g_signal_add_emission_hook(
      signal, 0,
      [](GSignalInvocationHint*, guint, const GValue*, gpointer data) -> gboolean {
        auto* chooser = static_cast<Chooser*>(data);
        chooser->reported = true;
        g_idle_add_full(
            G_PRIORITY_HIGH,
            [](gpointer data) -> gboolean {
              auto* chooser = static_cast<Chooser*>(data);
              chooser->window->Pane().NavigateTo(chooser->entry);
              return G_SOURCE_REMOVE;
            },
            chooser, nullptr);
        return FALSE;  // once
      },
      &chooser, nullptr);
  window.Pane().NavigateTo(site.Url());
  const bool reported = RunUntil([&] { return chooser.reported; });
  if (!reported) g_signal_remove_emission_hook(signal, hook);
  ASSERT_TRUE(reported) << "the engine never reported the certificate";
  ExpectTheEntryStays(window);
  EXPECT_NE(TitleOf(view), kWarningTitle);
}

}  // namespace
}  // namespace quorvel::testing
