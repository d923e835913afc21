#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The folder the save dialog opens in: the desktop's download folder when one is set and is a
// folder, the home folder otherwise.
std::string ChooseDownloadFolder(const std::optional<std::string>& download_folder, const std::string& home,
                                 const std::function<bool(const std::string&)>& is_folder);

// The temporary file a download is written to, beside its destination: "NAME.part" for the first
// attempt, then "NAME.1.part", "NAME.2.part" ... when a file of that name is already there.
std::string PartFileName(std::string_view destination, int attempt);

// The engine writes a download into a file of its own beside the destination it was given, and
// moves that onto the destination when the download completes.
std::string EngineWorkFileName(std::string_view part_file);

}  // namespace quorvel
