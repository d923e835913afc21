// quorvel-sitelist check: shows what the program makes of each line of a list file, so that a
// publisher sees a cut name, a split field or a lost entry before the list goes out.
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "core/common/gbk_text.h"
#include "core/sitelist/site_list_reader.h"
#include "tools/commands.h"

namespace quorvel::sitelist {
namespace {

// Goes to standard output for --help and to standard error, after the problem, for wrong usage.
constexpr std::string_view kCheckUsage = "usage: quorvel-sitelist check [--json] FILE\n";

// Category 0 gives tab 1 and every other number, a negative one included, gives tab 2. The result
// counts from 1, so an array index needs one less.
int TabOf(const TSiteEntry& record) { return record.Category == 0 ? 1 : 2; }

// Writes two lowercase digits per byte, high half first, so the bytes B0 A1 become "b0a1". The
// cast to unsigned char matters where char is signed: without it a byte from 0x80 up would shift
// to a negative index into kDigits.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

// UTF-8 text between double quotes, with quotes, backslashes and control characters escaped the way
// JSON escapes them (which also reads well on a terminal).
std::string Quoted(std::string_view utf8) {
  std::string quoted = "\"";
  for (const char c : utf8) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        // Without the cast, bytes of multi-byte UTF-8 characters would count as negative where
        // char is signed and be escaped here instead of being copied by the branch below.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          quoted += escape;
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return quoted;
}

// Only a count of exactly 1 takes the singular: "1 entry", but "0 entries" and "2 entries".
std::string Count(long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

// The text becomes the "reason" value of a skipped line in the JSON output, so a new wording
// changes what readers of that output must match. TextReport words its skipped lines itself.
std::string_view SkipText(SkipReason reason) {
  return reason == SkipReason::Comment ? "comment" : "too few fields";
}

// Shared by both reports; in the JSON output it is the "reason" value of the list's end.
std::string_view EndText(EndReason reason) {
  return reason == EndReason::EmptyLine ? "empty line" : "end of file";
}

// The readable report: one line per list line, warnings indented under their entry.
class TextReport : public SiteListSink {
 public:
  explicit TextReport(std::ostream& out) : out_(out) {}

  // Each entry is written as soon as it arrives, so when the read fails later on, the lines before
  // the failure have already been printed.
  void OnEntry(ListEntry entry) override {
    const TSiteEntry& record = *entry.record;
    const int tab = TabOf(record);
    ++entries_on_tab_[tab - 1];
    out_ << "line " << entry.line << ": entry on tab " << tab << ": name " << Quoted(GbkToUtf8(entry.caption))
         << ", address " << Quoted(GbkToUtf8(FieldText(record.Url))) << ", category " << record.Category
         << ", access " << record.Access << '\n';
    // The caption holds the whole name while record.Name is a fixed array whose last byte is left
    // for the terminator. The cut counts bytes, not characters: with room for 31 bytes, a name of
    // sixteen two-byte characters (32 bytes) loses half of its last one.
    if (entry.name_cut) {
      out_ << "  warning: the name is " << entry.caption.size() << " bytes long; the record keeps its first "
           << sizeof record.Name - 1 << ": " << Quoted(GbkToUtf8(FieldText(record.Name)))
           << " (the list shows the name in full)\n";
    }
    if (entry.url_cut) {
      out_ << "  warning: the address is " << entry.url_length << " bytes long and is cut to its first "
           << sizeof record.Url - 1 << " bytes\n";
    }
    if (entry.blank_split) {
      out_ << "  warning: a blank separated two fields; put a name or address that holds blanks between "
              "double quotes\n";
    }
  }

  void OnSkipped(int line, SkipReason reason) override {
    if (reason == SkipReason::Comment) {
      ++comments_;
      out_ << "line " << line << ": comment\n";
    } else {
      ++skipped_;
      out_ << "line " << line << ": skipped: too few fields (an entry needs name=address=category=access)\n";
    }
  }

  // Prints the totals gathered by the earlier calls, so it has to come last. Two entries on tab 1,
  // one on tab 2 and one comment give "3 entries (2 on tab 1, 1 on tab 2), 1 comment, 0 lines
  // skipped".
  void OnEnd(int line, EndReason reason) override {
    out_ << "line " << line << ": end of the list: " << EndText(reason);
    if (reason == EndReason::EmptyLine) out_ << " (nothing after it is read)";
    out_ << '\n'
         << Count(entries_on_tab_[0] + entries_on_tab_[1], "entry", "entries") << " (" << entries_on_tab_[0]
         << " on tab 1, " << entries_on_tab_[1] << " on tab 2), " << Count(comments_, "comment", "comments")
         << ", " << Count(skipped_, "line", "lines") << " skipped\n";
  }

 private:
  // Held by reference, so the stream must outlive the report.
  std::ostream& out_;
  long entries_on_tab_[2] = {0, 0};
  long comments_ = 0;
  long skipped_ = 0;
};

// One JSON object, built whole so that a failed read prints nothing half-done.
class JsonReport : public SiteListSink {
 public:
  void OnEntry(ListEntry entry) override {
    const TSiteEntry& record = *entry.record;
    // The string is empty only before the first object, so it also tells whether a separating
    // comma is needed.
    entries_ += entries_.empty() ? "{" : ",{";
    entries_ += "\"line\":" + std::to_string(entry.line);
    entries_ += ",\"tab\":" + std::to_string(TabOf(record));
    entries_ += ",\"caption\":" + Quoted(GbkToUtf8(entry.caption));
    // The hex fields carry the GBK bytes untouched by the conversion to UTF-8. This one holds the
    // full caption, while name_hex below holds what the record kept, so the two differ when the
    // name was cut.
    entries_ += ",\"caption_hex\":\"" + Hex(entry.caption) + '"';
    entries_ += ",\"name_hex\":\"" + Hex(FieldText(record.Name)) + '"';
    entries_ += ",\"url_hex\":\"" + Hex(FieldText(record.Url)) + '"';
    entries_ += ",\"category\":" + std::to_string(record.Category);
    entries_ += ",\"access\":" + std::to_string(record.Access) + '}';
  }

  // Comments land in the same array as lines with too few fields and are told apart by "reason"
  // alone, whereas TextReport counts the two separately.
  void OnSkipped(int line, SkipReason reason) override {
    skipped_ += skipped_.empty() ? "{" : ",{";
    skipped_ += "\"line\":" + std::to_string(line) + ",\"reason\":\"" + std::string(SkipText(reason)) + "\"}";
  }

  void OnEnd(int line, EndReason reason) override {
    end_ = "{\"line\":" + std::to_string(line) + ",\"reason\":\"" + std::string(EndText(reason)) + "\"}";
  }

  // Valid JSON only after OnEnd has run: end_ is pasted in without quotes, and while it is empty
  // the "end" key would have no value. RunCheck therefore calls this only after a successful read.
  std::string Text() const {
    return "{\"entries\":[" + entries_ + "],\"skipped\":[" + skipped_ + "],\"end\":" + end_ + "}\n";
  }

 private:
  std::string entries_;
  std::string skipped_;
  std::string end_;
};

int CheckUsageError(std::string_view problem) {
  std::cerr << "quorvel-sitelist check: " << problem << '\n' << kCheckUsage;
  return 2;
}

int Fail(std::string_view path, std::string_view message) {
  std::cerr << "quorvel-sitelist: " << path << ": " << message << '\n';
  return 1;
}

}  // namespace

int RunCheck(std::span<const std::string_view> args) {
  bool json = false;
  bool options_done = false;
  std::vector<std::string_view> files;
  for (const std::string_view arg : args) {
    if (!options_done && arg == "--json") {
      json = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      std::cout
          << kCheckUsage
          << "Reads FILE as the program reads its list and tells, line by line, what each line becomes.\n"
             "--json prints one JSON object with the entries, the skipped lines and the list's end.\n"
             "Exit status: 0 when the file was read, 1 when it cannot be read, 2 on wrong usage.\n";
      return 0;
    } else if (!options_done && arg == "--") {
      // Everything after "--" is a file name, so "check -- --json" reads a file called "--json".
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg.front() == '-') {
      // The size test lets a lone "-" through as an ordinary file name.
      return CheckUsageError("unknown option '" + std::string(arg) + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 1)
    return CheckUsageError(files.empty() ? "no FILE given" : "only one FILE can be checked");
  const std::string path(files.front());

  try {
    if (json) {
      JsonReport report;
      // A false result is reported with the system's "no such file" message; other read failures
      // arrive as an Error with a text of their own.
      if (!ReadSiteList(path, report)) return Fail(path, InOutMessage(ENOENT));
      std::cout << report.Text();
    } else {
      TextReport report(std::cout);
      if (!ReadSiteList(path, report)) return Fail(path, InOutMessage(ENOENT));
    }
  } catch (const Error& error) {
    // Pushes out the lines already reported, so that they appear before the error message on
    // standard error.
    std::cout.flush();
    return Fail(path, error.what());
  }
  // Output may still sit in the buffer here; flushing before the exit code is chosen turns a
  // failed write, for instance to a full disk, into 1 instead of 0.
  return std::cout.flush() ? 0 : 1;
}

}  // namespace quorvel::sitelist
