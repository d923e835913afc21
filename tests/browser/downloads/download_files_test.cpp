// The temporary file of a download on a real file system: taken without ever writing over a file
// that is there, put in the destination's place in one step, and refused with the system's reason
// in a folder the user cannot write to.
#include "browser/downloads/download_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "browser/downloads/download_outcome.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using test_support::FileExists;
using test_support::ReadWholeFile;
using test_support::TempDirectory;
using test_support::WriteWholeFile;

// With no other download holding a name, only what is on disk can make ReservePartFile pass over
// it.
const auto kNoneInUse = [](const std::string&) { return false; };

// An unreadable or missing file gives "(none)", which keeps it apart from an existing empty file,
// which gives "".
std::string Content(const std::string& path) {
  std::string content;
  return ReadWholeFile(path, content) ? content : "(none)";
}

// Each earlier candidate falls for a different reason: ".part" exists, ".1.part" is free but its
// ".wkdownload" companion exists, and ".2.part" is merely claimed through in_use. That leaves
// ".3.part".
TEST(ReservePartFile, TakesTheFirstNameWhereNeitherItNorTheEnginesFileIsThere) {
  TempDirectory folder;
  const std::string destination = folder.path() + "登录器.exe";
  WriteWholeFile(destination, "earlier copy");
  WriteWholeFile(destination + ".part", "someone else's part");
  WriteWholeFile(destination + ".1.part.wkdownload", "the engine's work file");
  const std::set<std::string> in_use = {destination + ".2.part"};

  const PartFile part =
      ReservePartFile(destination, [&](const std::string& path) { return in_use.count(path) > 0; });
  ASSERT_EQ(part.error, 0);
  EXPECT_EQ(part.path, destination + ".3.part");
  // Empty rather than "(none)": reserving a name also creates the file, so a later call finds it
  // taken.
  EXPECT_EQ(Content(part.path), "");
  // Nothing that was there changed.
  EXPECT_EQ(Content(destination), "earlier copy");
  EXPECT_EQ(Content(destination + ".part"), "someone else's part");
  EXPECT_EQ(Content(destination + ".1.part.wkdownload"), "the engine's work file");
  // The claim alone ruled this name out and no file was made for it, so the call below, with
  // nothing in use, gets it.
  EXPECT_FALSE(FileExists(destination + ".2.part"));

  // The next download of the same name takes the next name.
  EXPECT_EQ(ReservePartFile(destination, kNoneInUse).path, destination + ".2.part");
}

// The error is an errno value: ENOENT for a folder that is not there, ENOTDIR for a path that runs
// through a plain file. A higher number in the name would cure neither.
TEST(ReservePartFile, ReportsWhyNoFileCanBeMade) {
  TempDirectory folder;
  EXPECT_EQ(ReservePartFile(folder.path() + "missing/x.exe", kNoneInUse).error, ENOENT);
  WriteWholeFile(folder.path() + "file", "");
  EXPECT_EQ(ReservePartFile(folder.path() + "file/x.exe", kNoneInUse).error, ENOTDIR);
}

// Root is not held back by permission bits, so the attempt runs as another user, in a child
// process so that this one keeps its identity. Exit code 2 means the switch failed, 1 an error
// other than EACCES, 0 the expected one.
TEST(ReservePartFile, AFolderTheUserCannotWriteToGivesTheSystemsReason) {
  TempDirectory root;
  const std::string folder = root.path() + "read-only";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // The child must be able to pass through the outer folder, or EACCES would come from there and
  // say nothing about the read-only one.
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  const test_support::ChildResult child = test_support::RunInChild([&](std::string& message) {
    if (!test_support::BecomeNobody()) {
      message = "cannot become nobody";
      return 2;
    }
    const PartFile part = ReservePartFile(folder + "/client.exe", kNoneInUse);
    message = OutcomeLine({DownloadOutcome::Kind::kCannotCreate, folder, std::strerror(part.error)});
    return part.error == EACCES ? 0 : 1;
  });
  EXPECT_EQ(child.exit_code, 0) << child.message;
  EXPECT_EQ(child.message,
            "Failed: no file can be created in " + folder + " (Permission denied); nothing was saved");
  EXPECT_FALSE(FileExists(folder + "/client.exe.part"));
}

TEST(PlaceWholeFile, ReplacesTheChosenFileInOneStepButNeverAFolder) {
  TempDirectory folder;
  const std::string destination = folder.path() + "a.zip";
  WriteWholeFile(destination, "old");
  const PartFile part = ReservePartFile(destination, kNoneInUse);
  WriteWholeFile(part.path, "new content");
  EXPECT_EQ(RegularFileSize(part.path), 11u);
  const PlacedFile placed = PlaceWholeFile(part.path, destination, /*replace=*/true);
  EXPECT_EQ(placed.error, 0);
  EXPECT_EQ(placed.path, destination);
  EXPECT_EQ(Content(destination), "new content");
  EXPECT_FALSE(FileExists(part.path));

  // A folder in the destination's place is not replaced, and says why.
  ASSERT_EQ(::mkdir((folder.path() + "dir").c_str(), 0755), 0);
  WriteWholeFile(folder.path() + "dir.part", "x");
  // A failed placement must leave the part file intact, since it holds the only copy of the
  // content.
  EXPECT_EQ(PlaceWholeFile(folder.path() + "dir.part", folder.path() + "dir", /*replace=*/true).error,
            EISDIR);
  // A folder gives an empty result, not a size of 0.
  EXPECT_FALSE(RegularFileSize(folder.path() + "dir"));
  EXPECT_EQ(Content(folder.path() + "dir.part"), "x");
}

TEST(RemovePartFiles, RemovesThePartAndTheEnginesWorkFileOnly) {
  TempDirectory folder;
  const std::string destination = folder.path() + "a.zip";
  WriteWholeFile(destination, "earlier copy");
  WriteWholeFile(destination + ".part", "");
  WriteWholeFile(destination + ".part.wkdownload", "half");
  RemovePartFiles(destination + ".part");
  EXPECT_FALSE(FileExists(destination + ".part"));
  EXPECT_FALSE(FileExists(destination + ".part.wkdownload"));
  EXPECT_EQ(Content(destination), "earlier copy");
  RemovePartFiles("");  // nothing taken yet: nothing removed
  EXPECT_EQ(Content(destination), "earlier copy");
}

// This is the text before the last slash, except that a file directly under the root gives "/"
// instead of an empty string, and a bare name gives the current folder.
TEST(FolderOf, IsWhatTheWindowOpensAndTheMessageNames) {
  EXPECT_EQ(FolderOf("/home/user/Downloads/登录器.exe"), "/home/user/Downloads");
  EXPECT_EQ(FolderOf("/setup.exe"), "/");
  EXPECT_EQ(FolderOf("setup.exe"), ".");
}

}  // namespace
}  // namespace quorvel
