#include "core/sitelist/site_list_reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/common/errors.h"
#include "core/sitelist/field_splitter.h"
#include "core/sitelist/number_rule.h"

namespace quorvel {
namespace {

constexpr std::size_t kEntryFields = 4;

// The list file, open and share-locked for reading; closing it releases the lock.
class OpenListFile {
 public:
  explicit OpenListFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw InOutError(errno);
    // Writers of the list file hold an exclusive lock while it is open; a list being written is
    // not read, it is reported ("I/O error 11").
    while (::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd_);
      throw InOutError(code);
    }
  }
  ~OpenListFile() { ::close(fd_); }
  OpenListFile(const OpenListFile&) = delete;
  OpenListFile& operator=(const OpenListFile&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_;
};

// Copies `length` bytes with a few moves of fixed size, some of them overlapping: a record's texts
// are short, and a copy of unknown length would cost more than the bytes it moves.
void CopyShort(char* to, const char* from, std::size_t length) {
  if (length >= 16) {
    for (std::size_t done = 0; done + 16 < length; done += 16) std::memcpy(to + done, from + done, 16);
    std::memcpy(to + length - 16, from + length - 16, 16);
  } else if (length >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + length - 8, from + length - 8, 8);
  } else if (length >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + length - 4, from + length - 4, 4);
  } else if (length > 0) {
    to[0] = from[0];
    to[length / 2] = from[length / 2];
    to[length - 1] = from[length - 1];
  }
}

// Copies `text` into a record's text field, cut to the field's size less its NUL: the count is in
// bytes, so a double-byte character at the limit may keep only its first byte.
template <std::size_t N>
bool CopyCut(std::string_view text, char (&field)[N]) {
  const std::size_t length = std::min(text.size(), N - 1);
  CopyShort(field, text.data(), length);
  field[length] = '\0';
  return length < text.size();
}

#if defined(__SSE2__)
// 64 bytes of all ones, then 64 of zeros: the 16 bytes at kKeep + 64 - length + offset keep the bytes
// of a 16-byte piece at `offset` that lie before `length`.
alignas(64) constexpr char kKeep[128] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Copies `text` into a record's text field, cut to the field's size less its NUL and followed by NULs
// to the field's end. The field's size of bytes is read from `text` whatever its length and the bytes
// past it are masked off, so the copy is a few wide moves with no branch on the length.
template <std::size_t N>
[[gnu::always_inline]] inline bool CopyCutPadded(std::string_view text, char (&field)[N]) {
  static_assert(N % 16 == 0 && N <= 64);
  const std::size_t length = std::min(text.size(), N - 1);
  const char* keep = kKeep + 64 - length;
#pragma GCC unroll 4
  for (std::size_t offset = 0; offset < N; offset += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + offset));
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + offset));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + offset), _mm_and_si128(bytes, mask));
  }
  return length < text.size();
}
#endif

// `fields` are the four entry fields of a plain line (PlainLine), which lies in the line reader's
// buffer with bytes to spare after it.
[[gnu::always_inline]] inline ListEntry MakePlainEntry(int line, const std::string_view (&fields)[4]) {
#if defined(__SSE2__)
  // Every byte of the record is written here, so it is taken as it is rather than zero-filled first.
  ListEntry entry{.line = line, .caption = fields[0], .record = SiteEntryPtr(site_entry_blocks::Take())};
  TSiteEntry& record = *entry.record;
  entry.name_cut = CopyCutPadded(fields[0], record.Name);
  entry.url_cut = CopyCutPadded(fields[1], record.Url);
#else
  ListEntry entry{.line = line, .caption = fields[0], .record = MakeSiteEntry()};
  TSiteEntry& record = *entry.record;
  entry.name_cut = CopyCut(fields[0], record.Name);
  entry.url_cut = CopyCut(fields[1], record.Url);
#endif
  entry.url_length = fields[1].size();
  record.Category = ReadListNumber(fields[2]);
  record.Access = ReadListNumber(fields[3]);
  return entry;
}

// `fields` holds exactly the four entry fields.
ListEntry MakeEntry(int line, std::span<const Field> fields) {
  ListEntry entry{.line = line, .caption = fields[0].text, .record = MakeSiteEntry()};
  TSiteEntry& record = *entry.record;
  entry.name_cut = CopyCut(fields[0].text, record.Name);
  entry.url_cut = CopyCut(fields[1].text, record.Url);
  entry.url_length = fields[1].text.size();
  record.Category = ReadListNumber(fields[2].text);
  record.Access = ReadListNumber(fields[3].text);
  entry.blank_split = fields[0].split_by_blank || fields[1].split_by_blank || fields[2].split_by_blank ||
                      fields[3].split_by_blank;
  return entry;
}

// Any line but a plain entry line: the end of the list, a comment, a line of too few fields, or an
// entry whose fields need the field rules in full. False at the end of the list.
[[gnu::noinline]] bool ReadOtherLine(const TextLine& line, int number, FieldSplitter& splitter,
                                     SiteListSink& sink) {
  if (line.text.empty()) {
    sink.OnEnd(number, line.end_of_text ? EndReason::EndOfFile : EndReason::EmptyLine);
    return false;
  }
  if (line.text.front() == ';') {
    sink.OnSkipped(number, SkipReason::Comment);
    return true;
  }
  const std::span<const Field> fields = splitter.Split(line.text, kEntryFields);
  if (fields.size() < kEntryFields) {
    sink.OnSkipped(number, SkipReason::TooFewFields);
    return true;
  }
  sink.OnEntry(MakeEntry(number, fields));
  return true;
}

}  // namespace

void ReadSiteLines(LineReader& lines, SiteListSink& sink) {
  FieldSplitter splitter;
  for (;;) {
    // Nearly every line of a list is a plain entry line: it takes the short way.
    if (PlainLine plain; lines.ReadPlainLine(plain)) {
      if (std::string_view fields[kEntryFields]; !plain.text.empty() && plain.text.front() != ';' &&
                                                 SplitPlainEntry(plain.text, plain.equals, fields)) {
        sink.OnEntry(MakePlainEntry(lines.LineNumber(), fields));
        continue;
      }
      if (!ReadOtherLine({plain.text, false}, lines.LineNumber(), splitter, sink)) return;
      continue;
    }
    const TextLine line = lines.ReadLine();
    if (!ReadOtherLine(line, lines.LineNumber(), splitter, sink)) return;
  }
}

bool ReadSiteList(const std::string& path, SiteListSink& sink, const FileReadFunction& read) {
  struct stat status {};
  // A directory, or anything else that is not a regular file, counts as no list at all.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const OpenListFile file(path);
  LineReader lines(
      [&read, fd = file.fd()](char* buffer, std::size_t size) { return read(fd, buffer, size); });
  ReadSiteLines(lines, sink);
  return true;
}

bool ReadSiteList(const std::string& path, SiteListSink& sink) {
  return ReadSiteList(path, sink,
                      [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); });
}

}  // namespace quorvel
