// The program's page for a load that fails, in a real window: a refused port, then the site started
// on it and Retry pressed from the keyboard.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/browser_gui/errors/failure_page_driver.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/refusing_port.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

TEST(FailurePageTest, RefusedPortShowsWhyAndRetryByKeyboardOpensTheSiteOnceItIsUp) {
  auto refusing = std::make_unique<test_support::RefusingPort>();
  const std::uint16_t port = refusing->port();
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/site.html";
  PaneWindow window;
  window.Pane().NavigateTo(address);
  ASSERT_TRUE(window.WaitForTitle("The site refused the connection")) << window.Title();
  WebKitWebView* view = PageOf(window);
  EXPECT_EQ(ElementText(view, "explanation"),
            "127.0.0.1:" + std::to_string(port) + " refused the connection.");
  EXPECT_EQ(ElementText(view, "address"), address);
  EXPECT_NE(ElementText(view, "detail"), "no detail") << "the engine's own line is kept as a detail";
  EXPECT_EQ(ElementText(view, "proceed"), "no proceed");
  // The pane still names the address that failed.
  EXPECT_EQ(window.Url(), address);

  refusing.reset();
  LoopbackHttpServer server(
      LoopbackHttpServer::Routes{{"/site.html", test_support::TitledPage("The site is up")}}, port);
  FocusPage(window);
  ASSERT_TRUE(Xdotool("key Tab"));
  ASSERT_TRUE(RunUntil([&] { return Evaluate(view, "document.activeElement.id") == "retry"; }))
      << "Tab did not reach Retry";
  ASSERT_TRUE(Xdotool("key Return"));
  ASSERT_TRUE(window.WaitForTitle("The site is up")) << window.Title();
  EXPECT_EQ(window.Url(), address);
  EXPECT_EQ(server.RequestedPaths(), std::vector<std::string>{"/site.html"});
}

TEST(FailurePageTest, EachFailureGetsItsWordsAndAServersOwnErrorIsItsPage) {
  using test_support::ServerStep;
  LoopbackHttpServer server(LoopbackHttpServer::Routes{
      {"/reset.html", {ServerStep::Reset()}},
      {"/cut.html",
       {ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n\r\n<p>part"),
        ServerStep::Close()}},
      {"/missing.html",
       {ServerStep::Send("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n"
                         "Content-Length: 42\r\n\r\n<title>The server's own 404</title><p>gone")}},
  });
  const struct {
    std::string address;
    std::string title;
  } cases[] = {
      {server.Url("/reset.html"), "The connection was cut"},
      {server.Url("/cut.html"), "The connection was cut"},
      {"http://no-such-site.invalid/", "This site could not be found"},
      {server.Url("/missing.html"), "The server's own 404"},
  };
  PaneWindow window;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    window.Pane().NavigateTo(c.address);
    EXPECT_TRUE(window.WaitForTitle(c.title)) << window.Title();
    EXPECT_EQ(window.Url(), c.address);
  }
}

TEST(FailurePageTest, ALoadReplacedByAnotherShowsNoPage) {
  using test_support::ServerStep;
  LoopbackHttpServer server(LoopbackHttpServer::Routes{
      {"/slow.html", {ServerStep::Pause(std::chrono::seconds(30))}},
      {"/next.html", test_support::TitledPage("The next entry")},
  });
  PaneWindow window;
  window.Pane().NavigateTo(server.Url("/slow.html"));
  ASSERT_TRUE(RunUntil([&] { return server.RequestedPaths().size() == 1; }))
      << "the slow page was never asked for";
  window.Pane().NavigateTo(server.Url("/next.html"));
  ASSERT_TRUE(window.WaitForTitle("The next entry")) << window.Title();
  // The next page's load went through the same signals after the first one ended.
  EXPECT_EQ(window.titles, std::vector<std::string>{"The next entry"});
}

TEST(FailurePageTest, ALoadStoppedWithEscapeShowsNoPage) {
  using test_support::ServerStep;
  LoopbackHttpServer server(LoopbackHttpServer::Routes{
      {"/slow.html", {ServerStep::Pause(std::chrono::seconds(30))}},
      {"/next.html", test_support::TitledPage("The next entry")},
  });
  PaneWindow window;
  WebKitWebView* view = PageOf(window);
  // The view has the keyboard before the load: while a load is on its way, WebKitGTK 2.54 gives the
  // page shown no clicks.
  FocusPage(window);
  window.Pane().NavigateTo(server.Url("/slow.html"));
  ASSERT_TRUE(RunUntil([&] { return server.RequestedPaths().size() == 1; }))
      << "the slow page was never asked for";
  ASSERT_TRUE(gtk_widget_is_focus(GTK_WIDGET(view)));
  ASSERT_TRUE(webkit_web_view_is_loading(view)) << "the slow page ended before Escape";
  ASSERT_TRUE(Xdotool("key Escape"));
  ASSERT_TRUE(RunUntil([&] { return !webkit_web_view_is_loading(view); })) << "Escape did not stop the load";
  // A page for the stopped load would have come with a title of its own before the next entry's.
  window.Pane().NavigateTo(server.Url("/next.html"));
  ASSERT_TRUE(window.WaitForTitle("The next entry")) << window.Title();
  EXPECT_EQ(window.titles, std::vector<std::string>{"The next entry"});
}

}  // namespace
}  // namespace quorvel::testing
