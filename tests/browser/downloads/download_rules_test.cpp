// The rules around a download besides its name: which responses become downloads, where the save
// dialog opens, the temporary file's name, what a row says while it runs and when it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/downloads/download_destination.h"
#include "browser/downloads/download_disposition.h"
#include "browser/downloads/download_outcome.h"
#include "browser/downloads/download_policy.h"
#include "browser/downloads/download_progress.h"

namespace quorvel {
namespace {

// An attachment is saved even when the pane could show it; the type is matched as a whole word in
// any letter case, so "attachmentx" does not count. Anything else is saved only if the pane cannot
// show it and the status is a success that carries a body: 200 and 206 pass, while 204 and 205
// have no content to save and 304, 404 and 500 are not successes.
TEST(SaveResponseAsDownload, SavesAttachmentsAndSuccessfulAnswersThePaneCannotShow) {
  const struct {
    std::string header;
    bool can_show;
    int status;
    bool saved;
  } cases[] = {
      {"attachment; filename=a.exe", false, 200, true},
      {"attachment; filename=a.html", true, 200, true},
      {"Attachment", true, 200, true},
      {"", false, 200, true},  // application/octet-stream without a header: the pane cannot show it
      {"inline; filename=a.exe", false, 200, true},
      {"", false, 206, true},
      {"", true, 200, false},
      {"inline", true, 200, false},
      {"attachmentx", true, 200, false},
      {"", false, 204, false},
      {"", false, 205, false},
      {"", false, 404, false},
      {"", false, 500, false},
      {"", false, 304, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaveResponseAsDownload(c.header, c.can_show, c.status), c.saved)
        << c.header << " / can show " << c.can_show << " / " << c.status;
  }
}

// The type comes back in lower case and without the space before the semicolon. Quotes and
// backslash escapes are undone in filename, but filename* is handed on raw, with its charset and
// percent escapes still to be decoded. A parameter that is absent is an empty optional, not an
// empty string.
TEST(ParseDisposition, ReadsTheTypeAndTheFirstOfEachNameParameter) {
  const Disposition d =
      ParseDisposition("Attachment ; filename=\"a\\\"b\" ; filename=second; filename*=UTF-8''x");
  EXPECT_EQ(d.type, "attachment");
  EXPECT_EQ(d.filename, "a\"b");
  EXPECT_EQ(d.extended_name, "UTF-8''x");
  const Disposition none = ParseDisposition("inline");
  EXPECT_EQ(none.type, "inline");
  EXPECT_FALSE(none.filename);
  EXPECT_FALSE(none.extended_name);
  EXPECT_EQ(ParseDisposition("").type, "");
}

// The home folder is the last resort and is returned without being checked: the predicate here
// says no to "/home/u", yet three of the cases expect it. A missing setting and an empty one are
// treated alike.
TEST(ChooseDownloadFolder, TakesTheDesktopsDownloadFolderWhenItIsAFolder) {
  const auto only_downloads = [](const std::string& path) { return path == "/home/u/Downloads"; };
  EXPECT_EQ(ChooseDownloadFolder("/home/u/Downloads", "/home/u", only_downloads), "/home/u/Downloads");
  EXPECT_EQ(ChooseDownloadFolder("/home/u/Gone", "/home/u", only_downloads), "/home/u");
  EXPECT_EQ(ChooseDownloadFolder(std::nullopt, "/home/u", only_downloads), "/home/u");
  EXPECT_EQ(ChooseDownloadFolder(std::string(), "/home/u", only_downloads), "/home/u");
}

// Number 0 adds nothing to the name; later numbers go between the full destination name and
// ".part". The engine's suffix is appended to the part name, so each part name has its own work
// file name.
TEST(PartFileName, SitsBesideTheDestinationAndCountsUpWhenTaken) {
  EXPECT_EQ(PartFileName("/d/登录器.exe", 0), "/d/登录器.exe.part");
  EXPECT_EQ(PartFileName("/d/登录器.exe", 1), "/d/登录器.exe.1.part");
  EXPECT_EQ(PartFileName("/d/x", 12), "/d/x.12.part");
  EXPECT_EQ(EngineWorkFileName("/d/x.part"), "/d/x.part.wkdownload");
}

// Units step by 1024, so 1000 stays in bytes while 1536 / 1024 gives 1.5 KB. Bytes have no
// decimals, KB and MB have one, GB has two. Without a rate the text ends after the size.
TEST(ProgressText, SaysReceivedOfTotalAndTheRate) {
  const struct {
    std::uint64_t received;
    std::optional<std::uint64_t> total;
    std::optional<double> rate;
    std::string text;
  } cases[] = {
      {0, 1000, std::nullopt, "0 bytes of 1000 bytes"},
      {1, std::nullopt, std::nullopt, "1 byte of unknown size"},
      {1536, 10 * 1024 * 1024, 2048.0, "1.5 KB of 10.0 MB, 2.0 KB/s"},
      {52428800, 209715200, 5.5 * 1024 * 1024, "50.0 MB of 200.0 MB, 5.5 MB/s"},
      {3ull << 30, std::nullopt, 100.0, "3.00 GB of unknown size, 100 bytes/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressText(c.received, c.total, c.rate), c.text);
}

// Samples are a time in seconds and the running total of bytes, not the bytes since the last
// sample. The rate is the growth in bytes divided by the time between the oldest sample kept and
// the newest.
TEST(TransferRate, MeasuresOverTheLastSecondsOnly) {
  TransferRate rate(3.0);
  EXPECT_FALSE(rate.BytesPerSecond());
  rate.Add(0.0, 0);
  rate.Add(0.25, 1000);
  EXPECT_FALSE(rate.BytesPerSecond()) << "a quarter of a second is too short to tell";
  rate.Add(1.0, 4000);
  EXPECT_DOUBLE_EQ(*rate.BytesPerSecond(), 4000.0);
  // A fast start, then a stall: after the window the stall is all that counts.
  for (int second = 2; second <= 10; ++second) rate.Add(second, 4000);
  // By second 10 the samples in the three-second window all say 4000 bytes, so the growth is 0.
  // The result is a measured zero, not the empty optional given when there is too little to go on.
  EXPECT_DOUBLE_EQ(*rate.BytesPerSecond(), 0.0);
  rate.Add(11.0, 7000);
  // The sample at second 8 lies exactly on the window's edge and still counts: (7000 - 4000) / (11
  // - 8) = 1000. Dropping it would give 3000 / 2 = 1500.
  EXPECT_DOUBLE_EQ(*rate.BytesPerSecond(), 1000.0);
}

// The arguments are the declared length, the content coding and the bytes received. "identity"
// means no coding, so the lengths are compared as with an empty string, and a surplus fails just
// as a shortfall does.
TEST(ArrivedWhole, TheDeclaredLengthMustBeMetUnlessTheAnswerWasCoded) {
  EXPECT_TRUE(ArrivedWhole(100, "", 100));
  EXPECT_FALSE(ArrivedWhole(100, "", 40));
  EXPECT_FALSE(ArrivedWhole(100, "identity", 40));
  EXPECT_FALSE(ArrivedWhole(100, "Identity", 40));  // a coding's name in any case is the same coding
  EXPECT_FALSE(ArrivedWhole(100, "", 140));
  EXPECT_TRUE(ArrivedWhole(std::nullopt, "", 40));  // no length: the end of the connection is the end
  EXPECT_TRUE(ArrivedWhole(100, "gzip", 250));      // the length counts the coded bytes
  EXPECT_TRUE(ArrivedWhole(0, "", 0));
}

TEST(OutcomeLine, SaysHowItEndedInOneLine) {
  using Kind = DownloadOutcome::Kind;
  const struct {
    DownloadOutcome outcome;
    std::string line;
  } cases[] = {
      {{Kind::kSaved, "/home/u/Downloads/登录器.exe"}, "Saved as /home/u/Downloads/登录器.exe"},
      {{Kind::kCancelled}, "Cancelled; nothing was saved"},
      {{Kind::kCutShort, "", "", 5000, 100000},
       "Failed: the server closed the connection after 4.9 KB of 97.7 KB; nothing was saved"},
      {{Kind::kCutShort, "", "", 10, std::nullopt},
       "Failed: the server closed the connection after 10 bytes; nothing was saved"},
      {{Kind::kNetworkFailed, "", "Connection reset by peer"},
       "Failed: network error (Connection reset by peer); nothing was saved"},
      {{Kind::kWriteFailed, "", "Error writing to file: No space left on device.\n"},
       "Failed: the file could not be written (Error writing to file: No space left on device); nothing was "
       "saved"},
      {{Kind::kCannotCreate, "/srv/ro", "Permission denied"},
       "Failed: no file can be created in /srv/ro (Permission denied); nothing was saved"},
      {{Kind::kCannotPlace, "/d/a\nb.exe", "Is a directory"},
       "Failed: the file could not be saved as /d/a b.exe (Is a directory); nothing was saved"},
      {{Kind::kCannotPlace, "/d/a.exe", "File exists", 0, {}, "/d/a.exe.part"},
       "Failed: the file could not be saved as /d/a.exe (File exists); it is kept as /d/a.exe.part"},
      {{Kind::kNetworkFailed}, "Failed: network error; nothing was saved"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutcomeLine(c.outcome), c.line);
}

}  // namespace
}  // namespace quorvel
