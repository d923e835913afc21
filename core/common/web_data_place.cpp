#include "core/common/web_data_place.h"

#include <cerrno>

namespace quorvel {

namespace {

constexpr char kWebFolderName[] = "web/";

std::string ProgramFolderIn(const std::string& base) {
  return base.empty() ? std::string() : base + std::string(kDataFolderName) + "/";
}

// Makes `folder` private below `program_folder`, made private first, and tries writing in it.
// `unnamed` names the folder for the user when no home gives it a place.
std::optional<WebDataFailure> Prepare(const std::string& program_folder, const std::string& folder,
                                      const char* unnamed) {
  if (folder.empty()) return WebDataFailure{unnamed, ENOENT};
  int code = MakePrivateFolder(program_folder);
  if (code == 0 && folder != program_folder) code = MakePrivateFolder(folder);
  if (code == 0 && !CanCreateAndRemoveFilesIn(folder)) code = errno != 0 ? errno : EACCES;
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
