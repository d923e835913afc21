#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The folder in the user's data folder that holds the list file when the program directory cannot.
inline constexpr std::string_view kDataFolderName = "quorvel-search";

// The user's folders the list file may move to, as the environment names them; empty when unset.
struct UserFolders {
  std::string data_home;  // $XDG_DATA_HOME
  std::string home;       // $HOME
};

// The folders of the user running the program; the home folder from the user database when $HOME is unset.
UserFolders CurrentUserFolders();

// Where the list file lives, ending with "/". The program directory, as on any portable copy, when the
// user can create and remove files there: tried for real with a file of its own, since permission bits
// tell nothing of read-only mounts, access lists or root. Otherwise the user's data folder,
// $XDG_DATA_HOME/quorvel-search/ (~/.local/share/quorvel-search/ when XDG_DATA_HOME is unset or not
// absolute), made with mode 0700 together with any missing folder above it.
// Throws the "Cannot create file" error for the list file in the data folder when that cannot be made.
std::string ChooseListFileDirectory(std::string_view program_directory, const UserFolders& user);

// The choice for this start: made at the first call that succeeds, then kept.
std::string ListFileDirectory();

}  // namespace quorvel
