#include "core/common/web_data_place.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel {

namespace {

constexpr char kWebFolderName[] = "web/";

std::string ProgramFolderIn(const std::string& base) {
  return base.empty() ? std::string() : base + std::string(kDataFolderName) + "/";
}

// Makes `folder` private below `program_folder`, made private first, and tries writing in it.
// Writes a block into a file of its own in `folder` and removes it: making a file alone succeeds on
// a full disk, where the engine's first write would then leave half a store. Returns 0 or an errno.
int TryWritingIn(const std::string& folder) {
  std::string probe = folder + ".quorvel-search-XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  const std::string block(4096, '\0');
  int code = 0;
  if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
    code = errno != 0 ? errno : ENOSPC;
  if (::close(fd) != 0 && code == 0) code = errno;
  ::unlink(probe.c_str());
  return code;
}

// `unnamed` names the folder for the user when no home gives it a place.
std::optional<WebDataFailure> Prepare(const std::string& program_folder, const std::string& folder,
                                      const char* unnamed) {
  if (folder.empty()) return WebDataFailure{unnamed, ENOENT};
  int code = MakePrivateFolder(program_folder);
  if (code == 0 && folder != program_folder) code = MakePrivateFolder(folder);
  if (code == 0) code = TryWritingIn(folder);
  if (code != 0) return WebDataFailure{folder, code};
  return std::nullopt;
}

}  // namespace

WebDataFolders ChooseWebDataFolders(const UserFolders& user) {
  const std::string data = ProgramFolderIn(UserDataHome(user));
  return {data.empty() ? data : data + kWebFolderName, ProgramFolderIn(UserCacheHome(user))};
}

std::optional<WebDataFailure> PrepareWebDataFolders(const WebDataFolders& folders) {
  const std::string data_program_folder =
      folders.data.empty() ? std::string()
                           : folders.data.substr(0, folders.data.size() - (sizeof kWebFolderName - 1));
  if (auto failure = Prepare(data_program_folder, folders.data, "~/.local/share/quorvel-search/web/")) {
    return failure;
  }
  return Prepare(folders.cache, folders.cache, "~/.cache/quorvel-search/");
}

}  // namespace quorvel
