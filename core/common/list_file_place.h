#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The folder in the user's data folder that holds the list file when the program directory cannot.
inline constexpr std::string_view kDataFolderName = "quorvel-search";

// The user's folders the list file may move to, as the environment names them; empty when unset.
struct UserFolders {
  std::string data_home;   // $XDG_DATA_HOME
  std::string home;        // $HOME
  std::string cache_home;  // $XDG_CACHE_HOME
};

// The folders of the user running the program; the home folder from the user database when $HOME is unset.
UserFolders CurrentUserFolders();

// The base folders of the user's data and caches, ending with "/": $XDG_DATA_HOME and $XDG_CACHE_HOME,
// or ~/.local/share/ and ~/.cache/ when unset or not absolute. Empty when neither the variable nor
// the home folder names a place.
std::string UserDataHome(const UserFolders& user);
std::string UserCacheHome(const UserFolders& user);

// Makes `folder` and every missing folder above it, each with mode 0700, and narrows `folder` itself
// to 0700 when it is there with wider bits: what the program keeps in its folders is the user's
// alone. Returns 0 when the folder is there, else the errno of the step that failed.
int MakePrivateFolder(const std::string& folder);

// Creates a file of its own in `directory` (ending with "/") and removes it again.
bool CanCreateAndRemoveFilesIn(const std::string& directory);

// Where the list file lives, ending with "/". The program directory, as on any portable copy, when the
// user can create and remove files there: tried for real with a file of its own, since permission bits
// tell nothing of read-only mounts, access lists or root. Otherwise, and always for a copy that runs
// from one of `install_directories` (the folders its executable is installed to, where root could
// write but must not), the user's data folder, $XDG_DATA_HOME/quorvel-search/ (~/.local/share/quorvel-search/
// when XDG_DATA_HOME is unset or not absolute), made private (MakePrivateFolder).
// Throws the "Cannot create file" error for the list file in the data folder when that cannot be made.
std::string ChooseListFileDirectory(std::string_view program_directory, const UserFolders& user,
                                    const std::vector<std::string>& install_directories);

// The folders an installed copy runs from: the configured install prefix's bin, and the Debian
// package's, which installs under /usr whatever the prefix of the build it is made from.
std::vector<std::string> InstallDirectories();

// The choice for this start: made at the first call that succeeds, then kept.
std::string ListFileDirectory();

}  // namespace quorvel
