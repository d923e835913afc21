#pragma once

#include <string>

#include "directory/site_entry.h"

namespace quorvel {

// What the reader made of one entry line.
struct ListEntry {
  int line = 0;              // counted from 1 as the line rules read the file
  std::string caption;       // field 0 in full (GBK bytes)
  SiteEntryPtr record;       // Name and Url cut to 31 and 63 bytes
  bool name_cut = false;     // field 0 was longer than Name holds
  bool url_cut = false;      // field 1 was longer than Url holds
  bool blank_split = false;  // a blank, not "=", ended one of the first four fields
};

enum class SkipReason { Comment, TooFewFields };
enum class EndReason { EmptyLine, EndOfFile };

// Receives the list in file order.
class SiteListSink {
 public:
  virtual ~SiteListSink() = default;
  virtual void OnEntry(ListEntry entry) = 0;
  virtual void OnSkipped(int /*line*/, SkipReason /*reason*/) {}
  virtual void OnEnd(int /*line*/, EndReason /*reason*/) {}
};

// Reads the list file at `path`, streaming it. Returns false, having read nothing, when no
// regular file is there. Throws InOutError when the file exists but cannot be opened or read;
// entries delivered before the failure stay delivered.
bool ReadSiteList(const std::string& path, SiteListSink& sink);

}  // namespace quorvel
