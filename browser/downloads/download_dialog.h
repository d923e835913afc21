#pragma once

#include <optional>
#include <string>

class wxWindow;

namespace quorvel {

// The desktop's save dialog, opened in `folder` with `name` filled in; it asks before an existing
// file is replaced. The chosen path (UTF-8), or nothing when the user cancelled.
std::optional<std::string> AskSaveDestination(wxWindow* parent, const std::string& folder,
                                              const std::string& name);

// The folder the save dialog opens in: the desktop's download folder (XDG_DOWNLOAD_DIR) when one is
// set and exists, the home folder otherwise.
std::string DownloadFolder();

}  // namespace quorvel
