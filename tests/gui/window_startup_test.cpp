// The window as a user meets it at start-up: what the lists hold, which tab is active,
// what the error box says, that the list's folder is held while the list is fetched and read, and
// that every record lives exactly as long as the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/eventfilter.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/toplevel.h>

#include <atomic>
#include <filesystem>

#include "app/UMain.h"
#include "app/error_box.h"
#include "core/builtin/builtin_content.h"
#include "core/common/gbk_text.h"
#include "core/common/list_file_place.h"
#include "core/sitelist/site_entry.h"
#include "tests/gui/gui_test_support.h"

namespace quorvel::test {
namespace {

std::string BuiltInListBytes() {
  const auto bytes = FindResource("DownFile", "Website_sffb");
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class WindowStartup : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove_all(ListFileBesideProgram()); }
  void TearDown() override { std::filesystem::remove_all(ListFileBesideProgram()); }
};

TEST_F(WindowStartup, WithoutThePublisherTheBuiltInCopyIsWrittenAndShown) {
  ErrorBoxRecorder errors;
  auto* window = new TFrmSearchMain();
  window->Show();

  EXPECT_TRUE(errors.Texts().empty());
  EXPECT_FALSE(window->Online());
  EXPECT_EQ(ReadWholeFile(ListFileBesideProgram()), BuiltInListBytes());
  const ListSnapshot first = Snapshot(window->FirstList());
  const ListSnapshot second = Snapshot(window->SecondList());
  EXPECT_EQ(first.captions.size(), 17u);
  EXPECT_EQ(second.captions.size(), 1u);
  for (const ListSnapshot* list : {&first, &second}) {
    for (std::size_t i = 0; i < list->records.size(); ++i) {
      EXPECT_NE(list->records[i], nullptr) << "item " << i;
      EXPECT_EQ(list->images[i], 0) << "item " << i;
    }
  }
  EXPECT_EQ(window->Tabs()->GetSelection(), 0);
  ASSERT_TRUE(CloseAndWaitUntilGone(window));
}

TEST_F(WindowStartup, AServedListFillsBothTabsInFileOrder) {
  const std::string list = Utf8ToGbk(
      ";comment\r\n"
      "甲站=a.example=0=0\r\n"
      "乙站=b.example=1=0\r\n"
      "丙站=c.example=0=1\r\n"
      "丁站=d.example=7=0\r\n"
      "\"戊 站\"=e.example=-1=0\r\n"
      "\r\n"
      "己站=f.example=0=0\r\n");
  LoopbackPublisher publisher(OkWithLength(list, "text/plain"));
  ErrorBoxRecorder errors;
  auto* window = new TFrmSearchMain();

  EXPECT_TRUE(errors.Texts().empty());
  EXPECT_EQ(publisher.Requests(), 1);
  EXPECT_TRUE(window->Online());
  EXPECT_EQ(ReadWholeFile(ListFileBesideProgram()), list);
  EXPECT_EQ(Snapshot(window->FirstList()).captions, (std::vector<std::string>{"甲站", "丙站"}));
  EXPECT_EQ(Snapshot(window->SecondList()).captions, (std::vector<std::string>{"乙站", "丁站", "戊 站"}));
  const auto* record = reinterpret_cast<const TSiteEntry*>(window->FirstList()->GetItemData(1));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(FieldText(record->Url), "c.example");
  EXPECT_EQ(record->Access, 1);
  ASSERT_TRUE(CloseAndWaitUntilGone(window));
}

// Whether another start could take the list file's folder now: a lock on a handle of its own.
bool ListFolderFree() {
  const int fd = ::open(ListFileDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return free;
}

// Each entry the lists take, as the toolkit reports it, and whether the folder was free then.
class EntriesAppended : public wxEventFilter {
 public:
  EntriesAppended() { wxEvtHandler::AddFilter(this); }
  ~EntriesAppended() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_LIST_INSERT_ITEM) {
      ++appended;
      if (ListFolderFree()) ++while_free;
    }
    return Event_Skip;
  }
  int appended = 0;
  int while_free = 0;
};

// A second start waits for the folder: the first holds it from its refresh until its list is read,
// so that the file it reads is the one it wrote, and lets it go then.
TEST_F(WindowStartup, TheListFolderIsHeldFromTheRefreshUntilTheListIsRead) {
  std::atomic<bool> asked_while_free{true};
  LoopbackPublisher publisher(test_support::ServerScript{
      test_support::ServerStep::Run([&] { asked_while_free = ListFolderFree(); }),
      test_support::Send(OkWithLength(Utf8ToGbk("甲站=a.example=0=0\r\n乙站=b.example=1=0\r\n"))),
      test_support::Close()});
  EntriesAppended entries;
  ErrorBoxRecorder errors;
  auto* window = new TFrmSearchMain();

  EXPECT_TRUE(errors.Texts().empty());
  EXPECT_EQ(publisher.Requests(), 1);
  EXPECT_FALSE(asked_while_free) << "the folder was free while the list was fetched";
  EXPECT_EQ(entries.appended, 2);
  EXPECT_EQ(entries.while_free, 0) << "the folder was free while the list was read";
  EXPECT_TRUE(ListFolderFree()) << "the folder is still held once the window is there";
  ASSERT_TRUE(CloseAndWaitUntilGone(window));
}

TEST_F(WindowStartup, AFailedStartShowsTheErrorAndStillOpensWithTheFirstTab) {
  // A directory where the list file belongs can be neither removed nor replaced by a file.
  std::filesystem::create_directories(ListFileBesideProgram() + "/keep");
  ErrorBoxRecorder errors;
  auto* window = new TFrmSearchMain();
  window->Show();

  ASSERT_EQ(errors.Texts().size(), 1u);
  EXPECT_EQ(errors.Texts()[0], "Cannot create file \"" + ListFileBesideProgram() + "\". Is a directory.");
  EXPECT_EQ(window->FirstList()->GetItemCount(), 0);
  EXPECT_EQ(window->SecondList()->GetItemCount(), 0);
  EXPECT_EQ(window->Tabs()->GetSelection(), 0);
  EXPECT_TRUE(window->IsShown());
  ASSERT_TRUE(CloseAndWaitUntilGone(window));
}

TEST_F(WindowStartup, EveryRecordIsReleasedOnceWhenTheWindowCloses) {
  const std::size_t before = LiveSiteEntryCount();
  auto* window = new TFrmSearchMain();
  const std::size_t made = LiveSiteEntryCount() - before;
  ASSERT_EQ(made, 18u);

  // Emptying a list hands nothing back: the records belong to the window, not to the items.
  window->SecondList()->DeleteAllItems();
  EXPECT_EQ(LiveSiteEntryCount() - before, made);

  // An item without a record is passed over when the window closes.
  window->FirstList()->SetItemPtrData(0, 0);
  ASSERT_TRUE(CloseAndWaitUntilGone(window));
  EXPECT_EQ(LiveSiteEntryCount() - before, 2u);  // the two records whose items let go of them
}

TEST(ErrorBoxText, AddsAFullStopOnlyAfterACharacterAboveIt) {
  const struct {
    std::string message, shown;
  } cases[] = {
      {"File not found", "File not found."},
      {"I/O error 11", "I/O error 11."},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"(quoted)", "(quoted)"},
      {"say \"x\"", "say \"x\""},
      {"", ""},
      {"路径错误", "路径错误."},
      {Utf8ToGbk("路径错误"), Utf8ToGbk("路径错误") + "."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

}  // namespace
}  // namespace quorvel::test
