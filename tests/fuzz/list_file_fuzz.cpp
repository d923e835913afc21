// A whole list file, read the way the loader reads it, through the line source (no file on disk).
// The input's first two bytes steer the reading: the size of each read and the reader's buffer, and
// whether a read fails part way; the rest is the file.
//
// Holds: every record's Name and Url end with a NUL within 31 and 63 bytes; Name is the first bytes of
// the caption and Url of the address; the entries come in file order with rising line numbers and one
// end last; what is read equals the rules written out plainly (tests/support/list_rules_model.h) and
// does not depend on how the file arrives; a failed read keeps the entries before it; no record is left
// behind.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/errors.h"
#include "core/sitelist/line_reader.h"
#include "core/sitelist/site_entry.h"
#include "core/sitelist/site_list_reader.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/list_rules_model.h"

namespace quorvel {
namespace {

constexpr std::size_t kNameBytes = sizeof(TSiteEntry::Name) - 1;
constexpr std::size_t kUrlBytes = sizeof(TSiteEntry::Url) - 1;

// One line per event, so that two readings compare as text.
std::string EntryEvent(int line, std::string_view caption, std::string_view name, std::string_view url,
                       int32_t category, int32_t access) {
  return std::to_string(line) + " entry [" + std::string(caption) + "] [" + std::string(name) + "] [" +
         std::string(url) + "] " + std::to_string(category) + " " + std::to_string(access) + " tab " +
         (category == 0 ? "1" : "2");
}

class CheckingSink final : public SiteListSink {
 public:
  void OnEntry(ListEntry entry) override {
    FUZZ_CHECK(!ended_);
    Follows(entry.line);
    const TSiteEntry& record = *entry.record;
    const void* name_nul = std::memchr(record.Name, '\0', sizeof record.Name);
    const void* url_nul = std::memchr(record.Url, '\0', sizeof record.Url);
    FUZZ_CHECK(name_nul != nullptr && url_nul != nullptr);
    const std::string_view name = FieldText(record.Name);
    const std::string_view url = FieldText(record.Url);
    FUZZ_CHECK(name.size() <= kNameBytes && url.size() <= kUrlBytes);
    // The caption is field 0 in full, so Name is its first bytes: a double-byte character at the limit
    // may keep only its first byte.
    FUZZ_CHECK(entry.caption.find('\0') == std::string::npos);
    FUZZ_CHECK(name == std::string_view(entry.caption).substr(0, kNameBytes));
    FUZZ_CHECK(entry.name_cut == (entry.caption.size() > kNameBytes));
    FUZZ_CHECK(url.size() == std::min(entry.url_length, kUrlBytes));
    FUZZ_CHECK(entry.url_cut == (entry.url_length > kUrlBytes));
    events.push_back(EntryEvent(entry.line, entry.caption, name, url, record.Category, record.Access));
  }
  void OnSkipped(int line, SkipReason reason) override {
    FUZZ_CHECK(!ended_);
    Follows(line);
    events.push_back(std::to_string(line) + (reason == SkipReason::Comment ? " comment" : " too few"));
  }
  void OnEnd(int line, EndReason reason) override {
    FUZZ_CHECK(!ended_);
    Follows(line);
    ended_ = true;
    events.push_back(std::to_string(line) +
                     (reason == EndReason::EmptyLine ? " empty line" : " end of file"));
  }

  bool ended() const { return ended_; }
  std::vector<std::string> events;

 private:
  void Follows(int line) {
    FUZZ_CHECK(line == last_line_ + 1);  // every line read is accounted for, in order
    last_line_ = line;
  }
  int last_line_ = 0;
  bool ended_ = false;
};

// The loader's steps over the model's lines, fields and numbers.
std::vector<std::string> ModelTranscript(std::string_view text) {
  using namespace test_support;
  std::vector<std::string> events;
  const std::vector<std::string> lines = ModelLines(std::string(text));
  for (std::size_t i = 0;; ++i) {
    const int number = static_cast<int>(i) + 1;
    if (i == lines.size()) {
      events.push_back(std::to_string(number) + " end of file");
      break;
    }
    const std::string& line = lines[i];
    if (line.empty()) {
      events.push_back(std::to_string(number) + " empty line");
      break;
    }
    if (line.front() == ';') {
      events.push_back(std::to_string(number) + " comment");
      continue;
    }
    const std::vector<ModelField> fields = ModelSplit(line);
    if (fields.size() < 4) {
      events.push_back(std::to_string(number) + " too few");
      continue;
    }
    events.push_back(EntryEvent(number, fields[0].text, fields[0].text.substr(0, kNameBytes),
                                fields[1].text.substr(0, kUrlBytes), ModelNumber(fields[2].text),
                                ModelNumber(fields[3].text)));
  }
  return events;
}

// Hands out the text `piece` bytes per read; with `fail_at` set, the read that would pass that offset
// fails with EIO instead.
ByteSource PiecesOf(std::string_view text, std::size_t piece, std::size_t fail_at) {
  return [text, piece, fail_at, at = std::size_t{0}](char* buffer, std::size_t size) mutable -> ssize_t {
    const std::size_t count = std::min({size, piece, text.size() - at});
    if (at + count > fail_at) {
      errno = EIO;
      return -1;
    }
    std::memcpy(buffer, text.data() + at, count);
    at += count;
    return static_cast<ssize_t>(count);
  };
}

}  // namespace
}  // namespace quorvel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace quorvel;
  if (size < 2) return 0;
  const std::size_t piece = 1 + data[0] % 67;        // reads of 1 to 67 bytes
  const std::size_t buffer_size = 1 + data[1] % 61;  // and a buffer smaller than many lines
  const bool failing = (data[0] & 0x80) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t records_before = LiveSiteEntryCount();
  const std::vector<std::string> expected = ModelTranscript(text);

  {
    // The whole file in one read, as a small list file is read.
    CheckingSink whole;
    LineReader lines(PiecesOf(text, text.size() + 1, SIZE_MAX));
    ReadSiteLines(lines, whole);
    FUZZ_CHECK(whole.ended());
    FUZZ_CHECK(whole.events == expected);
  }
  {
    // In pieces, through a small buffer; possibly failing part way.
    const std::size_t fail_at = failing ? data[1] * text.size() / 256 : SIZE_MAX;
    CheckingSink pieces;
    LineReader lines(PiecesOf(text, piece, fail_at), buffer_size);
    try {
      ReadSiteLines(lines, pieces);
      FUZZ_CHECK(pieces.events == expected);
    } catch (const InOutError& error) {
      FUZZ_CHECK(failing && error.Code() == EIO);
      // What was delivered before the failure stays, and is what the rules give.
      FUZZ_CHECK(!pieces.ended());
      FUZZ_CHECK(pieces.events.size() < expected.size());
      FUZZ_CHECK(std::equal(pieces.events.begin(), pieces.events.end(), expected.begin()));
    }
  }
  FUZZ_CHECK(LiveSiteEntryCount() == records_before);
  return 0;
}
