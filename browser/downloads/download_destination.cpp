/*
 * Chooses the save folder and builds temporary file names from its arguments alone, with the
 * folder test supplied by the caller.
 */
#include "browser/downloads/download_destination.h"

namespace quorvel {

std::string ChooseDownloadFolder(const std::optional<std::string>& download_folder, const std::string& home,
                                 const std::function<bool(const std::string&)>& is_folder) {
  if (download_folder && !download_folder->empty() && is_folder(*download_folder)) return *download_folder;
  return home;
}

std::string PartFileName(std::string_view destination, int attempt) {
  std::string name(destination);
  // Attempt 2 for "a.zip" gives "a.zip.2.part"; attempt 0 adds no number.
  if (attempt > 0) name += "." + std::to_string(attempt);
  return name + ".part";
}

std::string EngineWorkFileName(std::string_view part_file) { return std::string(part_file) + ".wkdownload"; }

}  // namespace quorvel
