#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browser/downloads/download_problem.h"
#include "core/common/list_file_place.h"

namespace quorvel {

// What the program keeps about an unfinished download of its own, so that the next start lists it
// with Resume: one small file for each in the downloads' folder of the user's data. The data itself is
// only in the temporary file beside the destination, whose length is how far it got.
struct DownloadRecord {
  std::string url;
  std::string referrer;
  std::string user_agent;
  std::string name;         // as its row shows it
  std::string destination;  // the file the user chose
  std::string part;         // the temporary file beside it
  bool replace = false;     // the user chose to replace a file of the destination's name
  std::optional<std::uint64_t> total;
  std::string validator;
  std::string type;     // the Content-Type of the answer that was accepted
  bool paused = false;  // by the user; otherwise it ran or stopped with `problem`
  DownloadProblem problem;

  bool operator==(const DownloadRecord&) const = default;
};

// The record as its file holds it: a first line naming the format, then one "key value" line each,
// every byte of a value that could end a line or start an escape written as %XX.
std::string EncodeRecord(const DownloadRecord& record);
// Nothing for a file that is not such a record, or that lacks its address or its files.
std::optional<DownloadRecord> DecodeRecord(std::string_view text);

// Writes the record's file in one step (a new file renamed over the old one), so that a program
// killed meanwhile leaves the old record or the new one. Returns 0 or an errno value.
int SaveRecordFile(const std::string& path, const DownloadRecord& record);

// The records in `folder`, each with its file's path, in the order of their names; files that are
// not records are passed over.
std::vector<std::pair<std::string, DownloadRecord>> LoadRecordFiles(const std::string& folder);

// A new record file's path in `folder`: a name no other record has.
std::string NewRecordPath(const std::string& folder);

// The folder of the records, ending with "/": $XDG_DATA_HOME/quorvel-search/downloads/ (the default
// under the home folder when unset). Empty when nothing names a place.
std::string DownloadRecordsFolder(const UserFolders& user);

}  // namespace quorvel
