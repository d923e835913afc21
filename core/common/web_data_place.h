#pragma once

#include <optional>
#include <string>

#include "core/common/list_file_place.h"

namespace quorvel {

// Where the web engine keeps a user's data, each ending with "/": cookies, local storage, IndexedDB
// and the HSTS list in a folder of their own beside the list file's place,
// $XDG_DATA_HOME/quorvel-search/web/, and the disk cache in $XDG_CACHE_HOME/quorvel-search/ (the base
// directory rules' defaults under the home folder). Empty when no variable and no home name a place.
struct WebDataFolders {
  std::string data;
  std::string cache;
};

WebDataFolders ChooseWebDataFolders(const UserFolders& user);

// A folder that cannot hold the engine's data, and why (an errno value).
struct WebDataFailure {
  std::string folder;
  int code = 0;
};

// Makes both folders and the program's folders above them private (MakePrivateFolder), then writes a
// file of its own in each and removes it: a read-only home or a full disk shows here, before the
// engine would write half a store. Returns the first folder that cannot hold data.
std::optional<WebDataFailure> PrepareWebDataFolders(const WebDataFolders& folders);

}  // namespace quorvel
