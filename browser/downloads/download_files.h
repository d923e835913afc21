#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The temporary file taken for a download, or the errno value of why none could be made.
struct PartFile {
  std::string path;
  int error = 0;
};

// Creates the first free temporary file beside `destination` (PartFileName), exclusively, so that no
// file already there is ever written over: a name is taken only when neither it nor the engine's work
// file beside it exists, and `in_use` does not claim it (a running download whose engine has already
// removed its file still owns the name until it has cleaned up).
PartFile ReservePartFile(std::string_view destination, const std::function<bool(const std::string&)>& in_use);

// Where a whole file went, or the errno value of why it could not go there.
struct PlacedFile {
  std::string path;
  int error = 0;
};

// Puts the completed temporary file in the destination's place, in one step. A file of that name is
// replaced only when the user chose to replace it (`replace`), and never a folder; one that appeared
// since the user chose the name stays, and the download takes the first free name of the form
// "NAME (2).EXT" beside it.
PlacedFile PlaceWholeFile(const std::string& part, const std::string& destination, bool replace);

// "NAME (N).EXT" for "NAME.EXT" (a leading dot and a name without a dot keep the whole name).
std::string NumberedName(std::string_view destination, int number);

// A hold on a download's temporary file for as long as this copy of the program drives it, which the
// program's other copies see: the same user may run two, which would both list a download kept from an
// earlier run and both write its file. An exclusive lock (flock) on the file, made when it is missing,
// ends when the hold goes, or with the process however it ends.
class PartFileLock {
 public:
  PartFileLock() = default;
  explicit PartFileLock(const std::string& part);
  ~PartFileLock();
  PartFileLock(PartFileLock&& other) noexcept;
  PartFileLock& operator=(PartFileLock&& other) noexcept;

  // Whether another copy of the program holds it (then this one leaves the download alone).
  bool HeldByAnother() const { return held_by_another_; }

 private:
  int fd_ = -1;
  bool held_by_another_ = false;
};

// Removes the temporary file and the engine's work file beside it, where they are.
void RemovePartFiles(const std::string& part);

// The folder a file is in: "." for a bare name, "/" for a file at the root.
std::string FolderOf(std::string_view path);

// The size of a regular file; nothing when there is none.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

}  // namespace quorvel
