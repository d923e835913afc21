/*
 * Reads a stored list file through the site list reader and prints one indented line for each
 * entry, skipped line and list end as the reader reports them. The sink counts entries along the
 * way and gives the total with the end line.
 */
#include "tools/stored_list_listing.h"

#include "core/common/errors.h"
#include "core/common/gbk_text.h"
#include "core/sitelist/site_list_reader.h"

namespace quorvel::sitelist {

namespace {

class ListingSink final : public SiteListSink {
 public:
  explicit ListingSink(std::ostream& out) : out_(out) {}

  void OnEntry(ListEntry entry) override {
    const TSiteEntry& record = *entry.record;
    ++entries_;
    out_ << "  line " << entry.line << ": tab " << (record.Category == 0 ? 1 : 2) << ", name \""
         << GbkToUtf8(entry.caption) << "\", address \"" << GbkToUtf8(FieldText(record.Url))
         << "\", category " << record.Category << ", access " << record.Access << '\n';
  }

  void OnSkipped(int line, SkipReason reason) override {
    out_ << "  line " << line << ": "
         << (reason == SkipReason::Comment ? "comment" : "skipped: too few fields") << '\n';
  }

  void OnEnd(int line, EndReason reason) override {
    out_ << "  line " << line << ": end of the list ("
         << (reason == EndReason::EmptyLine ? "empty line" : "end of file") << "), " << entries_
         << (entries_ == 1 ? " entry\n" : " entries\n");
  }

 private:
  // Not owned; the sink lives only inside PrintStoredList, so the caller's stream outlasts it.
  std::ostream& out_;
  int entries_ = 0;
};

}  // namespace

void PrintStoredList(const std::string& path, std::ostream& out) {
  out << "what the program reads from it:\n";
  ListingSink sink(out);
  try {
    if (!ReadSiteList(path, sink)) out << "  no list file\n";
  } catch (const Error& error) {
    // A read error becomes one more line of the listing and goes no further, so the caller carries
    // on; lines printed before it stay.
    out << "  the list cannot be read: " << error.what() << '\n';
  }
}

}  // namespace quorvel::sitelist
