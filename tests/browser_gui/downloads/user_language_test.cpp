// The program's own texts in a real window follow the desktop's language: Chinese where the desktop
// asks for it, English in the C locale. Each text is read from the widget that shows it.
#include <gtest/gtest.h>
#include <wx/toplevel.h>
#include <wx/translation.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include "app/UMain.h"
#include "app/search_application.h"
#include "browser/downloads/download_manager.h"
#include "browser/downloads/downloads_window.h"
#include "dialog_driver.h"
#include "downloads_test_support.h"
#include "tests/browser_gui/run_until.h"
#include "tests/support/loopback_http_server.h"

namespace quorvel::testing {
namespace {

using test_support::LoopbackHttpServer;
using Kind = DialogDriver::Kind;

TEST(UserLanguage, TheProgramsOwnTextsFollowTheDesktop) {
  const struct {
    const char* lang;
    const char* language;
    const char* downloads_title;
    const char* saved_as;  // the finished download's line, before the path
    const char* question;
    const char* refusal;  // before the address
  } cases[] = {
      {"C.UTF-8", "zh_CN", "下载", "已保存为 ", "还有 1 个下载正在进行。要停止吗？下次启动时可以继续。",
       "不允许打开的地址："},
      {"zh_TW.UTF-8", "", "下載", "已儲存為 ", "還有 1 個下載正在進行。要停止嗎？下次啟動時可以繼續。",
       "不允許開啟的位址："},
      // A language the program has no catalog for gives English, whatever the toolkit has.
      {"C.UTF-8", "fr", "Downloads", "Saved as ",
       "A download is still running. Stop it? It can be resumed at the next start.", "Address not allowed: "},
      {"C", "zh_CN", "Downloads", "Saved as ",
       "A download is still running. Stop it? It can be resumed at the next start.", "Address not allowed: "},
  };
  const std::string folder = DownloadFolderPath();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("LANG=") + c.lang + " LANGUAGE=" + c.language);
    SetLanguageEnvironment(c.lang, c.language);
    EmptyFolder(folder);
    auto* window = new TFrmSearchMain();
    window->Show();
    ASSERT_TRUE(RunUntil([&] { return window->Browser().View() != nullptr; }));

    // A finished download: the window's title and its row.
    {
      LoopbackHttpServer server(Whole(kOctetStream, PatternBytes(4096)));
      DialogDriver save({{Kind::kSave, "Return"}});
      window->NavigateTo(server.Url("/client.exe"));
      ASSERT_TRUE(save.WaitUntilDone());
      Download* download = WaitForLastDownloadEnd();
      ASSERT_NE(download, nullptr);
      ASSERT_NE(DownloadManager::Instance().Window(), nullptr);
      EXPECT_EQ(DownloadManager::Instance().Window()->GetTitle().utf8_string(), c.downloads_title);
      EXPECT_EQ(RowStatus(*download), c.saved_as + folder + "/client.exe");
      CloseDownloads();
    }

    // A refused entry's address, as the error box shows it (which ends every message with a full stop).
    {
      DialogDriver box({{Kind::kQuestion, "Return"}});
      try {
        window->NavigateTo("file:///etc/hostname");
        ADD_FAILURE() << "a file: address was opened";
      } catch (...) {
        ShowCurrentException();
      }
      ASSERT_TRUE(box.Done()) << "no error box";
      EXPECT_EQ(box.SeenDialogs()[0].text, c.refusal + std::string("file:///etc/hostname."));
    }

    // The question on closing while a download runs; "yes" closes.
    std::atomic<bool> finished{false};
    LoopbackHttpServer server(
        HeldAfter(kOctetStream, PatternBytes(1024 * 1024), 64 * 1024, finished, std::chrono::seconds(30)));
    DialogDriver save({{Kind::kSave, "Return"}});
    window->NavigateTo(server.Url("/held.exe"));
    ASSERT_TRUE(save.WaitUntilDone());
    ASSERT_TRUE(RunUntil([] { return DownloadManager::Instance().RunningCount() == 1; }));
    DialogDriver yes({{Kind::kQuestion, "alt+y"}});
    window->Close();
    ASSERT_TRUE(yes.Done()) << "closing did not ask";
    EXPECT_EQ(yes.SeenDialogs()[0].text, c.question);
    EXPECT_TRUE(RunUntil([&] { return wxTopLevelWindows.Find(window) == nullptr; }));
    finished = true;
    CloseDownloads();
  }
  SetLanguageEnvironment("C", "");
}

}  // namespace
}  // namespace quorvel::testing
