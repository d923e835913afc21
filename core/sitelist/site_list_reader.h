#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/sitelist/line_reader.h"
#include "core/sitelist/site_entry.h"

namespace quorvel {

// What the reader made of one entry line. The caption views the line being read: a sink that keeps
// it beyond OnEntry copies it.
struct ListEntry {
  int line = 0;                // counted from 1 as the line rules read the file
  std::string_view caption;    // field 0 in full (GBK bytes)
  SiteEntryPtr record;         // Name and Url cut to 31 and 63 bytes
  bool name_cut = false;       // field 0 was longer than Name holds
  bool url_cut = false;        // field 1 was longer than Url holds
  std::size_t url_length = 0;  // the length of field 1 in bytes, before cutting
  bool blank_split = false;    // blanks alone, not "=", separated one of the first four fields from the next
};

enum class SkipReason { Comment, TooFewFields };
// A Ctrl-Z marks the end of the file's text, so a line that begins with one ends the list as EndOfFile.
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

// Reads from an open file: the count of bytes, 0 at the end, or -1 with errno set.
using FileReadFunction = std::function<ssize_t(int fd, void* buffer, std::size_t size)>;

// The same, with the file's bytes read through `read` (::read in the program), so that reads can
// come in pieces or fail.
bool ReadSiteList(const std::string& path, SiteListSink& sink, const FileReadFunction& read);

// The list's rules applied to lines from any source: comments, entries, skipped lines and the end.
// Throws what the line reader throws.
void ReadSiteLines(LineReader& lines, SiteListSink& sink);

}  // namespace quorvel
