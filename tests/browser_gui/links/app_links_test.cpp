// Links to other applications, in a real window with real clicks and keys, with handlers registered
// in a home of the test's own as a desktop registers them (a .desktop file for x-scheme-handler/SCHEME
// and mimeapps.list), each a small recorder that writes down the link it was handed. The ctest entry
// app_links gives the test program that home (QUORVEL_TEST_LINKS_HOME, XDG_DATA_HOME and
// XDG_CONFIG_HOME below it), since GIO reads them once per process.
#include "browser/links/app_links.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/infobar.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "browser/downloads/download_manager.h"
#include "browser/links/app_link_question.h"
#include "browser/windows/new_window.h"
#include "page_script.h"
#include "pane_window.h"
#include "run_until.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_directory.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;

constexpr char kTencent[] = "tencent://message/?uin=123456&Site=qq&Menu=yes";
constexpr char kMailto[] = "mailto:gm@site.example?subject=client";
// As sites give them: with the file's name and the trackers, hundreds of characters without a blank.
constexpr char kMagnet[] =
    "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=%E5%AE%A2%E6%88%B7%E7%AB%AF.rar"
    "&tr=udp%3A%2F%2Ftracker.one.example%3A6969%2Fannounce&tr=udp%3A%2F%2Ftracker.two.example%3A1337%"
    "2Fannounce"
    "&tr=http%3A%2F%2Ftracker.three.example%3A80%2Fannounce&tr=udp%3A%2F%2Ftracker.four.example%3A2710%"
    "2Fannounce";
constexpr char kFrameLink[] = "tencent://message/?uin=7";
constexpr char kScriptLink[] = "tencent://message/?uin=999";
// Where the site's /to-chat sends the user: contact buttons often go through a counter of the site's.
constexpr char kRedirectedLink[] = "tencent://message/?uin=42";
// thunder:// links the page makes itself (its origin has the server's port), base64 of "AA" ADDRESS
// "ZZ" by the engine's own btoa.
constexpr char kLinks[] = R"html(<!DOCTYPE html>
<html><head><title>Links</title>
<style>a, button, iframe { position: absolute; left: 20px; width: 240px; height: 30px; display: block; }</style>
</head><body>
<a id="tencent" style="top: 10px" href="tencent://message/?uin=123456&amp;Site=qq&amp;Menu=yes">QQ</a>
<a id="mailto" style="top: 50px" href="mailto:gm@site.example?subject=client">mail</a>
<a id="magnet" style="top: 90px" href="magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&amp;dn=%E5%AE%A2%E6%88%B7%E7%AB%AF.rar&amp;tr=udp%3A%2F%2Ftracker.one.example%3A6969%2Fannounce&amp;tr=udp%3A%2F%2Ftracker.two.example%3A1337%2Fannounce&amp;tr=http%3A%2F%2Ftracker.three.example%3A80%2Fannounce&amp;tr=udp%3A%2F%2Ftracker.four.example%3A2710%2Fannounce">magnet</a>
<a id="thunder" style="top: 130px">thunder</a>
<a id="ed2k" style="top: 170px" href="ed2k://|file|client.exe|4|0123456789ABCDEF0123456789ABCDEF|/">ed2k</a>
<a id="unreadable" style="top: 210px" href="thunder://QUFodHRw*i8v">bad thunder</a>
<button id="window" style="top: 250px" onclick="window.open(document.getElementById('magnet').href)">window</button>
<iframe id="frame" style="top: 290px; height: 40px; border: 0"
  srcdoc="<body style='margin: 0'><a href='tencent://message/?uin=7' style='display: block; height: 40px'>frame</a></body>"></iframe>
<button id="twice" style="top: 340px" onclick="location = 'tencent://message/?uin=1'; setTimeout(() => { location = 'mailto:twice@site.example'; document.title = 'Twice'; }, 600)">twice</button>
<button id="popup" style="top: 380px" onclick="window.open('/links.html', '', 'width=500,height=500')">popup</button>
<button id="closing" style="top: 420px" onclick="window.open('/closing.html', '', 'width=500,height=500')">closing</button>
<a id="redirect" style="top: 460px" href="/to-chat">chat by the site's redirect</a>
<script>
document.getElementById('thunder').href = 'thunder://' + btoa('AA' + location.origin + '/client.exe' + 'ZZ');
</script>
</body></html>)html";

// A window's page whose contact link closes the window a moment after the click, as pop-ups do.
constexpr char kClosing[] = R"html(<!DOCTYPE html>
<html><head><title>Closing</title>
<style>a { position: absolute; left: 20px; top: 10px; width: 240px; height: 30px; display: block; }</style>
</head><body>
<a id="tencent" href="tencent://message/?uin=5" onclick="setTimeout(() => window.close(), 300)">QQ</a>
</body></html>)html";

// Tries links with no click behind them: at once, and a moment later.
constexpr char kScripted[] = R"html(<!DOCTYPE html>
<html><head><title>Scripted</title><script>
location = 'tencent://message/?uin=999';
setTimeout(() => { location = 'magnet:?xt=urn:btih:999'; document.title = 'Tried'; }, 300);
</script></head><body></body></html>)html";

constexpr char kClient[] = "MZ\x90\x00 the game's client";

std::string Home() {
  const char* home = std::getenv("QUORVEL_TEST_LINKS_HOME");
  return home ? home : "";
}
std::string RecordPath() { return Home() + "/handed.txt"; }

// What the recorders were handed, a line each: the application's word, a blank, the link.
std::vector<std::string> Handed() {
  std::vector<std::string> lines;
  std::ifstream in(RecordPath());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path) << text;
  ::chmod(path.c_str(), mode);
}

// The desktop's settings of a fresh home: three applications, each for one scheme, and the defaults.
void RegisterHandlers() {
  namespace fs = std::filesystem;
  const std::string home = Home();
  // The settings only: the rest of the home is the engine's data folder, which the engine's processes
  // are already writing in as the tests start.
  fs::remove_all(home + "/data/applications");
  fs::remove_all(home + "/config");
  fs::remove(RecordPath());
  fs::create_directories(home + "/data/applications");
  fs::create_directories(home + "/config");
  const std::string recorder = home + "/recorder";
  WriteFile(recorder, "#!/bin/sh\nprintf '%s %s\\n' \"$2\" \"$3\" >> \"$1\"\n", 0755);
  std::string defaults = "[Default Applications]\n";
  const struct {
    const char* word;
    const char* name;
    const char* scheme;
  } handlers[] = {{"chat", "Test Chat", "tencent"},
                  {"mail", "Test Mail", "mailto"},
                  {"torrent", "Test Torrent", "magnet"}};
  for (const auto& handler : handlers) {
    const std::string file = std::string("quorvel-test-") + handler.word + ".desktop";
    WriteFile(home + "/data/applications/" + file,
              std::string("[Desktop Entry]\nType=Application\nName=") + handler.name + "\nExec=" + recorder +
                  " " + RecordPath() + " " + handler.word + " %u\nMimeType=x-scheme-handler/" +
                  handler.scheme + ";\nNoDisplay=true\n");
    defaults += std::string("x-scheme-handler/") + handler.scheme + "=" + file + "\n";
  }
  WriteFile(home + "/config/mimeapps.list", defaults);
}

// The first label inside a widget, as GTK draws it.
std::string LabelTextIn(GtkWidget* widget) {
  if (!widget) return "";
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  if (!GTK_IS_CONTAINER(widget)) return "";
  std::string found;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child && found.empty(); child = child->next)
    found = LabelTextIn(GTK_WIDGET(child->data));
  g_list_free(children);
  return found;
}

wxPoint CentreOnScreen(wxWindow& window) {
  const wxRect box = window.GetScreenRect();
  return {box.x + box.width / 2, box.y + box.height / 2};
}

// How the user answers the question.
enum class Answer { kOpen, kReturn, kEscape };

// What the question showed.
struct Asked {
  std::string title;
  std::string question;
  std::string address;
  std::string go;
  bool address_whole = false;  // its label tall enough for every line of it
  std::string fit;             // the label's size, and the height it needs
  int width = 0;
  wxWindow* parent = nullptr;
  bool cancel_had_focus = false;
  bool early_press_ignored = false;
};

// Answers the program's question from a timer of the main loop, which keeps running inside the
// modal dialog, with real input; records what it showed.
class Answerer {
 public:
  explicit Answerer(Answer answer) : answer_(answer) {
    timer_ = g_timeout_add(
        50,
        [](gpointer self) -> gboolean {
          static_cast<Answerer*>(self)->Poll();
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  ~Answerer() { g_source_remove(timer_); }
  std::vector<Asked> asked;
  bool answered = false;

 private:
  void Poll() {
    if (busy_) return;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(window);
      if (!dialog || dialog->GetName() != kAppLinkQuestionName || !dialog->IsShown() || dialog == seen_)
        continue;
      wxWindow* focus = wxWindow::FindFocus();
      if (!focus || wxGetTopLevelParent(focus) != dialog) return;
      seen_ = dialog;
      busy_ = true;
      Respond(*dialog, *focus);
      busy_ = false;
      return;
    }
  }

  void Respond(wxDialog& dialog, wxWindow& focus) {
    Asked shown;
    shown.title = dialog.GetTitle().utf8_string();
    shown.width = dialog.GetSize().x;
    shown.parent = dialog.GetParent();
    if (auto* label = dynamic_cast<wxStaticText*>(dialog.FindWindow("question")))
      shown.question = ShownText(*label);
    if (auto* label = dynamic_cast<wxStaticText*>(dialog.FindWindow("address"))) {
      shown.address = ShownText(*label);
      GtkAllocation box{};
      gtk_widget_get_allocation(label->GetHandle(), &box);
      int needed = 0, natural = 0;
      gtk_widget_get_preferred_height_for_width(label->GetHandle(), box.width, &needed, &natural);
      shown.address_whole = box.height >= needed;
      shown.fit = std::to_string(box.width) + "x" + std::to_string(box.height) + ", needing " +
                  std::to_string(needed) + " pixels high";
    }
    auto* go = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
    if (go) shown.go = LabelTextIn(go->GetHandle());
    shown.cancel_had_focus = focus.GetId() == wxID_CANCEL;
    switch (answer_) {
      case Answer::kOpen:
        if (!go) break;
        // A press within the delay counts for nothing: the question is still up afterwards.
        MoveMouseTo(CentreOnScreen(*go));
        Xdotool("click 1");
        RunUntil([] { return false; }, 100);
        shown.early_press_ignored = dialog.IsShown() && dialog.IsModal();
        RunUntil([&] { return go->IsEnabled(); }, 5000);
        MoveMouseTo(CentreOnScreen(*go));
        Xdotool("click 1");
        break;
      case Answer::kReturn:
        Xdotool("key Return");
        break;
      case Answer::kEscape:
        Xdotool("key Escape");
        break;
    }
    asked.push_back(shown);
    answered = true;
  }

  Answer answer_;
  // The question answered last, while it exists: a new one may take the memory it had.
  wxWeakRef<wxDialog> seen_;
  bool busy_ = false;
  guint timer_ = 0;
};

class AppLinksTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (Home().empty()) return;
    RegisterHandlers();
    static const LoopbackHttpServer::Routes routes{
        {"/links.html", test_support::Page("text/html; charset=utf-8", kLinks)},
        {"/scripted.html", test_support::Page("text/html; charset=utf-8", kScripted)},
        {"/closing.html", test_support::Page("text/html; charset=utf-8", kClosing)},
        {"/to-chat",
         {test_support::Send(std::string("HTTP/1.1 302 Found\r\nLocation: ") + kRedirectedLink +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"),
          test_support::Close()}},
        {"/client.exe",
         test_support::Page("application/octet-stream", std::string(kClient, sizeof kClient - 1))},
    };
    // Every request's head is kept, so a case sees what a download's request carried.
    server_ = new LoopbackHttpServer([](const std::string& head) {
      const std::size_t start = head.find(' ') + 1;
      const std::string target = head.substr(start, head.find(' ', start) - start);
      {
        std::lock_guard lock(heads_mutex_);
        heads_.push_back(head);
      }
      const auto found = routes.find(target);
      return found != routes.end() ? found->second
                                   : test_support::ServerScript{
                                         test_support::Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"),
                                         test_support::Close()};
    });
  }
  // The heads of the requests for `target` received so far.
  static std::vector<std::string> HeadsFor(const std::string& target) {
    std::lock_guard lock(heads_mutex_);
    std::vector<std::string> found;
    for (const std::string& head : heads_)
      if (head.rfind("GET " + target + " ", 0) == 0) found.push_back(head);
    return found;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (Home().empty()) GTEST_SKIP() << "run by the ctest entry app_links, which gives it a home of its own";
    window_ = std::make_unique<PaneWindow>();
    window_->Pane().NavigateTo(server_->Url("/links.html"));
    ASSERT_TRUE(window_->WaitForTitle("Links")) << window_->Title();
    commits_ = window_->committed.size();
  }

  WebKitWebView* Pane() { return WEBKIT_WEB_VIEW(window_->View().GetNativeBackend()); }

  // The page is the one it was: nothing replaced it, not even the engine's line for an address it
  // cannot show.
  void ExpectPageStayed(const std::string& title = "Links") {
    EXPECT_EQ(Evaluate(Pane(), "document.title + ' ' + location.pathname"), title + " /links.html");
    EXPECT_EQ(window_->committed.size(), commits_) << "a load committed in the pane";
  }

  // Clicks the element, answers the question that comes, and returns what it showed.
  std::optional<Asked> ClickAndAnswer(const std::string& element, Answer answer) {
    Answerer answerer(answer);
    if (!ClickElement(Pane(), element)) return std::nullopt;
    if (!RunUntil([&] { return answerer.answered; }, 15000)) return std::nullopt;
    RunUntil([] { return !wxWindow::FindWindowByName(kAppLinkQuestionName); }, 5000);
    EXPECT_EQ(answerer.asked.size(), 1u);
    return answerer.asked.front();
  }

  // Waits for the recorders to have been handed `count` links in all, the last of them `line`.
  static bool WaitForHanded(std::size_t count, const std::string& line) {
    return RunUntil(
        [&] {
          const auto lines = Handed();
          return lines.size() >= count && lines.back() == line;
        },
        15000);
  }

  static LoopbackHttpServer* server_;
  static std::mutex heads_mutex_;
  static std::vector<std::string> heads_;
  std::unique_ptr<PaneWindow> window_;
  std::size_t commits_ = 0;
};

LoopbackHttpServer* AppLinksTest::server_ = nullptr;
std::mutex AppLinksTest::heads_mutex_;
std::vector<std::string> AppLinksTest::heads_;

TEST_F(AppLinksTest, ALinkTheUserFollowsIsAskedAboutAndOpenHandsItExactlyToTheDesktopsApplication) {
  const struct {
    const char* element;
    Answer answer;
    std::string application;
    std::string link;
    const char* word;  // the recorder's, for Open
  } cases[] = {
      {"tencent", Answer::kOpen, "Test Chat", kTencent, "chat"},
      {"mailto", Answer::kReturn, "Test Mail", kMailto, nullptr},  // Cancel is the default
      {"magnet", Answer::kOpen, "Test Torrent", kMagnet, "torrent"},
      {"tencent", Answer::kEscape, "Test Chat", kTencent, nullptr},
      {"mailto", Answer::kOpen, "Test Mail", kMailto, "mail"},
      // window.open of such a link from a click: asked about, and no window opens.
      {"window", Answer::kOpen, "Test Torrent", kMagnet, "torrent"},
      // A link in a frame.
      {"frame", Answer::kOpen, "Test Chat", kFrameLink, "chat"},
      // An http link the site redirects to such a link.
      {"redirect", Answer::kOpen, "Test Chat", kRedirectedLink, "chat"},
  };
  std::size_t expected_lines = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    const std::optional<Asked> asked = ClickAndAnswer(c.element, c.answer);
    ASSERT_TRUE(asked) << "no question";
    EXPECT_EQ(asked->title, "Open link");
    EXPECT_EQ(asked->question, "Open this link with " + c.application + "?");
    EXPECT_EQ(asked->address, c.link);
    EXPECT_TRUE(asked->address_whole) << "the link is cut off: " << asked->fit;
    EXPECT_LT(asked->width, 800) << "the question is as wide as its link";
    EXPECT_EQ(asked->go, "Open");
    EXPECT_TRUE(asked->cancel_had_focus) << "Cancel did not have the focus";
    if (c.word) {
      EXPECT_TRUE(asked->early_press_ignored) << "a press on Open at once answered the question";
      ++expected_lines;
      EXPECT_TRUE(WaitForHanded(expected_lines, std::string(c.word) + " " + c.link))
          << "handed: " << Handed().size();
    }
    // A cancelled link is never handed on: the next one handed comes alone.
    EXPECT_EQ(Handed().size(), expected_lines);
    ExpectPageStayed();
  }
  EXPECT_TRUE(std::none_of(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), [](wxWindow* top) {
    return dynamic_cast<BrowserWindow*>(top) != nullptr;
  })) << "a window opened for a link to another application";
}

TEST_F(AppLinksTest, ALinkInAWindowOfTheProgramsIsAskedAboutOverThatWindow) {
  ASSERT_TRUE(ClickElement(Pane(), "popup"));
  BrowserWindow* popup = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (wxWindow* top : wxTopLevelWindows) {
      if (auto* window = dynamic_cast<BrowserWindow*>(top); window && window->IsShown()) popup = window;
    }
    return popup && TitleOf(popup->View()) == "Links";
  }));
  const std::size_t handed_before = Handed().size();
  Answerer answerer(Answer::kOpen);
  ASSERT_TRUE(ClickElement(popup->View(), "tencent"));
  ASSERT_TRUE(RunUntil([&] { return answerer.answered; }, 15000)) << "no question";
  EXPECT_EQ(answerer.asked.front().question, "Open this link with Test Chat?");
  EXPECT_EQ(answerer.asked.front().parent, popup) << "the question is not over the window whose link it is";
  EXPECT_TRUE(WaitForHanded(handed_before + 1, std::string("chat ") + kTencent));
  EXPECT_EQ(Evaluate(popup->View(), "location.pathname"), "/links.html");
  popup->Close();
  RunUntil([] { return false; }, 200);
}

// The window's page closes it while the question over it is up: the window goes once the question is
// answered, and the answer holds.
TEST_F(AppLinksTest, AWindowItsPageClosesWhileAskedGoesOnceTheQuestionIsAnswered) {
  ASSERT_TRUE(ClickElement(Pane(), "closing"));
  BrowserWindow* popup = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (wxWindow* top : wxTopLevelWindows) {
      if (auto* window = dynamic_cast<BrowserWindow*>(top); window && window->IsShown()) popup = window;
    }
    return popup && TitleOf(popup->View()) == "Closing";
  }));
  const wxWeakRef<BrowserWindow> closing(popup);
  const std::size_t handed_before = Handed().size();
  Answerer answerer(Answer::kOpen);
  ASSERT_TRUE(ClickElement(popup->View(), "tencent"));
  ASSERT_TRUE(RunUntil([&] { return answerer.answered; }, 15000)) << "no question";
  EXPECT_EQ(answerer.asked.front().parent, popup);
  EXPECT_TRUE(WaitForHanded(handed_before + 1, "chat tencent://message/?uin=5"));
  EXPECT_TRUE(RunUntil([&] { return !closing; })) << "the window its page closed stayed";
}

TEST_F(AppLinksTest, AThunderLinkWithoutItsApplicationDownloadsTheAddressItWrapsAsTheViewsDownload) {
  test_support::TempDirectory folder;
  std::string asked_name;
  DownloadManager& downloads = DownloadManager::Instance();
  downloads.SetDestinationAsker(
      [&](const std::string&, const std::string& name) -> std::optional<std::string> {
        asked_name = name;
        return folder.path() + name;
      });
  struct PutTheDialogBack {
    DownloadManager& downloads;
    ~PutTheDialogBack() { downloads.SetDestinationAsker(nullptr); }
  } put_back{downloads};

  const std::size_t handed_before = Handed().size();
  const std::optional<Asked> asked = ClickAndAnswer("thunder", Answer::kOpen);
  ASSERT_TRUE(asked) << "no question";
  EXPECT_EQ(asked->title, "Download file");
  EXPECT_EQ(asked->question,
            "No application is set to open thunder: links. Download the file this one leads to?");
  EXPECT_EQ(asked->address, server_->Url("/client.exe"));
  EXPECT_EQ(asked->go, "Download");
  ASSERT_TRUE(RunUntil([&] { return !asked_name.empty(); }, 15000)) << "the save dialog was not asked";
  EXPECT_EQ(asked_name, "client.exe");
  std::string saved;
  EXPECT_TRUE(
      RunUntil([&] { return test_support::ReadWholeFile(folder.path() + "client.exe", saved); }, 15000));
  EXPECT_EQ(saved, std::string(kClient, sizeof kClient - 1));
  // As a download of a link on the page, its request names the page it came from.
  const std::vector<std::string> heads = HeadsFor("/client.exe");
  ASSERT_FALSE(heads.empty());
  EXPECT_NE(heads.back().find("\r\nReferer: " + server_->Url("/links.html") + "\r\n"), std::string::npos)
      << heads.back();
  EXPECT_EQ(Handed().size(), handed_before) << "an application was started for it";
  ExpectPageStayed();
}

TEST_F(AppLinksTest, ALinkNoApplicationTakesOrThatCannotBeUnwrappedGetsABarAndThePageStays) {
  const struct {
    const char* element;
    std::string bar;
  } cases[] = {
      {"ed2k", "No application is set to open ed2k: links."},
      {"unreadable", "This thunder: link cannot be downloaded: the address in it is not valid base64."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    Answerer answerer(Answer::kEscape);
    ASSERT_TRUE(ClickElement(Pane(), c.element));
    ASSERT_TRUE(RunUntil([&] {
      wxInfoBar* bar = ApplicationLinkBar(Pane());
      return bar && bar->IsShown() && LabelTextIn(bar->GetHandle()) == c.bar;
    })) << "bar: "
        << (ApplicationLinkBar(Pane()) ? LabelTextIn(ApplicationLinkBar(Pane())->GetHandle()) : "none");
    EXPECT_TRUE(answerer.asked.empty()) << "asked about a link no application takes";
    ExpectPageStayed();
  }
}

TEST_F(AppLinksTest, APagesOwnAttemptsAndASecondLinkForOneClickAskNothingAndOpenNothing) {
  const std::size_t handed_before = Handed().size();
  {
    Answerer answerer(Answer::kOpen);
    window_->Pane().NavigateTo(server_->Url("/scripted.html"));
    ASSERT_TRUE(WaitForTitleOf(Pane(), "Tried"));
    // A round trip to the page after its last attempt: whatever the program would do for it, it has
    // posted by now, and the loop has run it.
    EXPECT_EQ(Evaluate(Pane(), "location.pathname"), "/scripted.html");
    RunUntil([] { return false; }, 500);
    EXPECT_TRUE(answerer.asked.empty()) << "a page's own attempt was asked about";
    EXPECT_EQ(ApplicationLinkBar(Pane()), nullptr);
  }
  EXPECT_EQ(Handed().size(), handed_before);

  // The click's second link comes once its first question was answered (at once, by Escape), and
  // still within the engine's gesture: only the click's share refuses it.
  window_->Pane().NavigateTo(server_->Url("/links.html"));
  ASSERT_TRUE(window_->WaitForTitle("Links"));
  commits_ = window_->committed.size();
  Answerer answerer(Answer::kEscape);
  ASSERT_TRUE(ClickElement(Pane(), "twice"));
  ASSERT_TRUE(RunUntil([&] { return answerer.answered; }, 15000));
  ASSERT_EQ(answerer.asked.size(), 1u);
  EXPECT_EQ(answerer.asked.front().address, "tencent://message/?uin=1");
  ASSERT_TRUE(WaitForTitleOf(Pane(), "Twice"));
  RunUntil([] { return false; }, 1000);
  EXPECT_EQ(answerer.asked.size(), 1u) << "one click asked twice";
  EXPECT_EQ(Handed().size(), handed_before);
  ExpectPageStayed("Twice");
}

}  // namespace
}  // namespace quorvel::testing
