/*
 * Runs ReadSiteList over list files in a temporary directory and compares what it hands to its
 * sink with an expected transcript, one string per event. The reader reports entries, skipped
 * lines and the end of the list; RecordingSink writes each call down and keeps the records alive.
 * An optional read function takes the place of the system's, so a test can deliver single bytes or
 * fail at a chosen point. Other tests take away, protect or lock the file: a missing file is a
 * false result, while other failures arrive as InOutError with the errno value as its code.
 */
#include "core/sitelist/site_list_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "core/common/gbk_text.h"
#include "core/sitelist/site_entry_blocks.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using namespace std::string_literals;
using Transcript = std::vector<std::string>;
using test_support::TempDirectory;

// Printable ASCII as it stands, every other byte as \xHH, so that a failure shows the exact bytes.
std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // Without the cast, a platform with signed char would make 0xD6 negative: it would fail the
    // range check below and print as FFFFFFD6.
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C. Otherwise a text that really holds a backslash
    // followed by x1A would look the same as the single byte 0x1A.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  return text;
}

// Writes down everything the reader delivers, one line of text per event.
class RecordingSink : public SiteListSink {
 public:
  void OnEntry(ListEntry entry) override {
    // The caption is the name at its full length, while the record's Name is cut to 31 bytes. Both
    // are written down, so a cut shows as a difference between them as well as in the flag.
    std::string event = std::to_string(entry.line) + " entry [" + Escaped(entry.caption) + "] name [" +
                        Escaped(FieldText(entry.record->Name)) + "] url [" +
                        Escaped(FieldText(entry.record->Url)) + "] " +
                        std::to_string(entry.record->Category) + " " + std::to_string(entry.record->Access);
    if (entry.name_cut) event += " name-cut";
    if (entry.url_cut) event += " url-cut";
    if (entry.blank_split) event += " blank-split";
    events.push_back(event);
    // This comes last because the move takes the record out of the entry, and the text above still
    // reads it. Keeping the records also keeps their memory from being used again for later
    // entries.
    records.push_back(std::move(entry.record));
  }
  void OnSkipped(int line, SkipReason reason) override {
    events.push_back(std::to_string(line) + (reason == SkipReason::Comment ? " comment" : " too few fields"));
  }
  // An end of file is numbered as the line after the last one read, an empty line with its own
  // number.
  void OnEnd(int line, EndReason reason) override {
    events.push_back(std::to_string(line) +
                     (reason == EndReason::EmptyLine ? " end: empty line" : " end: end of file"));
  }

  Transcript events;
  std::vector<SiteEntryPtr> records;
};

// Has the parameters of ::read but ignores the size asked for. A result of 1 is a valid short
// read, so the reader has to ask again until it gets 0, the end of the file.
ssize_t ReadOneByte(int fd, void* buffer, std::size_t) { return ::read(fd, buffer, 1); }

// The file is a std::string because some lists hold NUL bytes. Their literals carry the s suffix,
// without which the text would stop at the first NUL.
struct ListCase {
  const char* name;
  std::string file;
  Transcript expected;
};

// An entry of a name and address short enough to need no cutting.
std::string Entry(int line, const std::string& name, const std::string& url, int category, int access,
                  const char* flags = "") {
  // Caption and name get the same text, so this does not fit a name that is cut. The texts go in
  // unescaped: a caller with bytes outside printable ASCII passes them as Escaped would write
  // them. Flags bring their own leading space.
  return std::to_string(line) + " entry [" + name + "] name [" + name + "] url [" + url + "] " +
         std::to_string(category) + " " + std::to_string(access) + flags;
}

const std::string kEof2 = "2 end: end of file";
const std::string kEof3 = "3 end: end of file";

// Ctrl-Z ends the whole list wherever it stands, but the text before it on its line still counts:
// "a=b=0=1", Ctrl-Z, "9" gives Access 1, not 19. A NUL ends only its own line, and the next line
// is read as usual.
std::vector<ListCase> ListCases() {
  const std::string forty(40, 'n');
  // Sixteen characters of two bytes make 32 bytes, one more than a name keeps. The cut therefore
  // falls inside the last character and leaves its first byte, 0xD6, alone at the end.
  const std::string sixteen_wide = [] {
    std::string name;
    for (int i = 0; i < 16; ++i) name += "\xD6\xD0";
    return name;
  }();
  // The record keeps 63 of these bytes, so the last seven are lost and the entry is marked
  // url-cut.
  const std::string long_url = "www.example.com/" + std::string(54, 'p');  // 70 bytes
  // An entry needs four fields, and a fifth is ignored. In "a=b=0=" the last "=" still opens an
  // empty fourth field, which reads as 0; with a blank after it only three fields remain and the
  // line is skipped. A field that is no number does not skip the line: the category "web" becomes
  // 0. An unquoted blank separates like "=", so "a b=c=0=1" has b as its address and c as its
  // category.
  return {
      // The rows of the format's own table.
      {"plain entry", "a=b=0=1", {Entry(1, "a", "b", 0, 1), kEof2}},
      {"blanks around =", "a = b = 0 = 1", {Entry(1, "a", "b", 0, 1), kEof2}},
      {"a blank splits the name", "a b=c=0=1", {Entry(1, "a", "b", 0, 0, " blank-split"), kEof2}},
      {"= at the start", "=a=0=0", {Entry(1, "", "a", 0, 0), kEof2}},
      {"= as the last byte", "a=b=0=", {Entry(1, "a", "b", 0, 0), kEof2}},
      {"= then a blank at the end", "a=b=0= ", {"1 too few fields", kEof2}},
      {"two = in a row", "a==b", {"1 too few fields", kEof2}},
      {"a fifth field", "a=b=0=0=x", {Entry(1, "a", "b", 0, 0), kEof2}},
      // Numbers and where they put the entry.
      {"hexadecimal numbers", "a=b=0X7FFFFFFF=$FFFFFFFF", {Entry(1, "a", "b", 2147483647, -1), kEof2}},
      {"spaces before a quoted number", "a=b=\" 12\"=\"12 \"", {Entry(1, "a", "b", 12, 0), kEof2}},
      {"category routing",
       "x=u=web=1\ny=u=2=1\nz=u=-1=0\n",
       {Entry(1, "x", "u", 0, 1), Entry(2, "y", "u", 2, 1), Entry(3, "z", "u", -1, 0), "4 end: end of file"}},
      {"zeros",
       "a=u=00=-0\nb=u=$0=0x0",
       {Entry(1, "a", "u", 0, 0), Entry(2, "b", "u", 0, 0), "3 end: end of file"}},
      // Lines.
      {"empty file", "", {"1 end: end of file"}},
      {"starts with CR LF", "\r\na=b=0=1\r\n", {"1 end: empty line"}},
      {"starts with LF", "\na=b=0=1\n", {"1 end: empty line"}},
      {"nothing after an empty line is read",
       "a=b=1=1\r\nc=d=1=1\r\ne=f=1=1\r\n\r\n;x\r\ng=h=0=0\r\n",
       {Entry(1, "a", "b", 1, 1), Entry(2, "c", "d", 1, 1), Entry(3, "e", "f", 1, 1), "4 end: empty line"}},
      {"a line of one space is no end",
       " \na=b=0=1",
       {"1 too few fields", Entry(2, "a", "b", 0, 1), "3 end: end of file"}},
      {"comment", ";a=b=0=1\r\nc=d=0=1", {"1 comment", Entry(2, "c", "d", 0, 1), "3 end: end of file"}},
      {"indented comment is an entry", " ;x=a=0=0", {Entry(1, ";x", "a", 0, 0), kEof2}},
      {"CR-only line ends make one line", "a=b=0=1\rc=d=0=1\r", {Entry(1, "a", "b", 0, 0), kEof2}},
      {"Ctrl-Z at a line start ends the list",
       "a=b=0=1\r\n\x1A"
       "c=d=0=1\r\n",
       {Entry(1, "a", "b", 0, 1), kEof2}},
      {"Ctrl-Z after the last line end", "a=b=0=1\r\n\x1A", {Entry(1, "a", "b", 0, 1), kEof2}},
      {"Ctrl-Z inside a line",
       "a=b=0=1\x1A"
       "9\r\nc=d=0=1",
       {Entry(1, "a", "b", 0, 1), kEof2}},
      {"NUL as the first byte",
       "\0a=b=0=1\nc=d=0=1"s,
       {"1 too few fields", Entry(2, "c", "d", 0, 1), "3 end: end of file"}},
      {"nothing after NUL is split", "a=b=0\0=1"s, {"1 too few fields", kEof2}},
      {"UTF-8 byte-order mark before the built-in first comment",
       "\xEF\xBB\xBF" + Utf8ToGbk(";Quorvel私服搜索工具地址列表，=为分隔符。") + "\r\na=b=0=1",
       {"1 too few fields", Entry(2, "a", "b", 0, 1), "3 end: end of file"}},
      {"UTF-8 byte-order mark before an entry",
       "\xEF\xBB\xBFsite=u=0=0",
       {Entry(1, "\\xEF\\xBB\\xBFsite", "u", 0, 0), kEof2}},
      // Names and addresses.
      {"name of 40 single-byte characters",
       forty + "=u=0=0",
       {"1 entry [" + forty + "] name [" + forty.substr(0, 31) + "] url [u] 0 0 name-cut", kEof2}},
      {"name of 16 double-byte characters",
       sixteen_wide + "=u=0=0",
       {"1 entry [" + Escaped(sixteen_wide) + "] name [" + Escaped(sixteen_wide.substr(0, 31)) +
            "] url [u] 0 0 name-cut",
        kEof2}},
      {"name of 31 bytes is whole",
       std::string(31, 'n') + "=u=0=0",
       {Entry(1, std::string(31, 'n'), "u", 0, 0), kEof2}},
      {"address of 70 bytes",
       "a=" + long_url + "=1=0",
       {"1 entry [a] name [a] url [" + long_url.substr(0, 63) + "] 1 0 url-cut", kEof2}},
      {"quoted name and address",
       "\"My \"\"Site\"\"\"=\"a.com/?q=1\"=1=0",
       {Entry(1, "My \"Site\"", "a.com/?q=1", 1, 0), kEof2}},
      {"an address with = splits unquoted", "s=a.com/?q=1=1=0", {Entry(1, "s", "a.com/?q", 1, 1), kEof2}},
      // A "=" that is the second byte of a double-byte character separates nothing, also in a line
      // with no blank or quote that lies whole in the buffer after another line, which is read
      // another way: after one such byte (0x81) and after an odd run of them.
      {"= as the second byte of the name's character",
       ";\r\n\x81=x=0=0=1\r\n",
       {"1 comment", "2 entry [\\x81=x] name [\\x81=x] url [0] 0 1", kEof3}},
      {"= as the second byte of the address's third byte",
       ";\na=\xD6\xD0\xCE=b=1=0\n",
       {"1 comment", "2 entry [a] name [a] url [\\xD6\\xD0\\xCE=b] 1 0", kEof3}},
      {"= after an even run of such bytes separates",
       ";\r\n\xD6\xD0\xCE\xC4=u=1=0\r\n",
       {"1 comment", "2 entry [\\xD6\\xD0\\xCE\\xC4] name [\\xD6\\xD0\\xCE\\xC4] url [u] 1 0", kEof3}},
  };
}

// Both ways of reading must give the same transcript. With single bytes, each CR LF pair and each
// double-byte character is spread over two reads, so state that the reader fails to carry from one
// read to the next shows here.
TEST(SiteListReaderTest, ReadsListFiles) {
  const TempDirectory dir;
  for (const ListCase& c : ListCases()) {
    const std::string path = dir.Write("Website_sffb.txt", c.file);
    RecordingSink whole_reads;
    ASSERT_TRUE(ReadSiteList(path, whole_reads)) << c.name;
    EXPECT_EQ(whole_reads.events, c.expected) << c.name;
    // A file may arrive one byte per read; the list must not change.
    RecordingSink byte_reads;
    ASSERT_TRUE(ReadSiteList(path, byte_reads, ReadOneByte)) << c.name;
    EXPECT_EQ(byte_reads.events, c.expected) << c.name << ", one byte per read";
  }
}

// Every length of name and address from empty to past the cut, with no byte repeated nearby, so a
// byte copied to the wrong place or one too few or too many shows.
TEST(SiteListReaderTest, NamesAndAddressesOfEveryLengthAreCutAtTheirLimits) {
  // The 61 characters from 'A' end at '}' and those from 'B' at '~'. None of them is a blank, a
  // quote, "=" or ";", so the texts need no quoting and are never split.
  const auto text = [](char first, std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(first + i % 61);
    return bytes;
  };
  std::string file;
  std::vector<std::string> expected;
  // Addresses run from 0 to 80 bytes and names from 1 to 41. The first cut name has 32 bytes, at
  // length 62, and the first cut address 64, at length 64.
  for (std::size_t length = 0; length <= 80; ++length) {
    const std::string name = text('A', length / 2 + 1);
    const std::string url = text('B', length);
    file += name + "=" + url + "=1=0\n";  // the first address is empty: "A==1=0"
    // Each line gives exactly one event, so the events collected so far plus one is the number of
    // this line.
    expected.push_back(std::to_string(expected.size() + 1) + " entry [" + Escaped(name) + "] name [" +
                       Escaped(name.substr(0, 31)) + "] url [" + Escaped(url.substr(0, 63)) + "] 1 0" +
                       (name.size() > 31 ? " name-cut" : "") + (url.size() > 63 ? " url-cut" : ""));
  }
  expected.push_back(std::to_string(expected.size() + 1) + " end: end of file");
  const TempDirectory dir;
  RecordingSink sink;
  ASSERT_TRUE(ReadSiteList(dir.Write("Website_sffb.txt", file), sink));
  EXPECT_EQ(sink.events, expected);
}

// Records come from blocks that a list of more entries than one holds fills in turn, and pages that
// are made resident 64 KiB at a time: every record the sink keeps holds its own entry's texts and
// numbers after the whole list is read, across every such boundary.
TEST(SiteListReaderTest, EveryRecordKeptHoldsItsEntryAcrossBlocksOfRecords) {
  // Counting from RecordsPerBlock keeps the list longer than one block if the size of a block
  // changes.
  const std::size_t count = site_entry_blocks::RecordsPerBlock() + 700;
  // The entry's number stands at the front, in the part that a cut keeps, so entries still differ
  // when shortened. Entry 39, for example, has a name of 42 bytes, of which "n39" and 28 x remain.
  const auto name = [](std::size_t i) { return "n" + std::to_string(i) + std::string(i % 40, 'x'); };
  const auto url = [](std::size_t i) { return "u" + std::to_string(i) + std::string(i % 70, 'y') + ".example"; };
  std::string file;
  for (std::size_t i = 0; i < count; ++i) {
    file += name(i) + "=" + url(i) + "=" + std::to_string(i % 3) + "=" + std::to_string(i % 5) + "\r\n";
  }
  const TempDirectory dir;
  RecordingSink sink;
  ASSERT_TRUE(ReadSiteList(dir.Write("Website_sffb.txt", file), sink));
  // Has to stop the test on a mismatch, since the loop below indexes the records up to count.
  ASSERT_EQ(sink.records.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    const TSiteEntry& record = *sink.records[i];
    ASSERT_EQ(FieldText(record.Name), name(i).substr(0, 31)) << "record " << i;
    ASSERT_EQ(FieldText(record.Url), url(i).substr(0, 63)) << "record " << i;
    ASSERT_EQ(record.Category, static_cast<int32_t>(i % 3)) << "record " << i;
    ASSERT_EQ(record.Access, static_cast<int32_t>(i % 5)) << "record " << i;
  }
}

TEST(SiteListReaderTest, LfAndCrLfLineEndsReadTheSame) {
  const std::string lf = ";list\n\xD6\xD0=a.com=0=1\n\"b c\"=b.com=1=0\nshort\nd=d.com=1=1\n\nx=y=0=0\n";
  std::string crlf;
  for (const char c : lf) crlf += c == '\n' ? "\r\n" : std::string(1, c);
  const TempDirectory dir;
  RecordingSink from_lf;
  RecordingSink from_crlf;
  ASSERT_TRUE(ReadSiteList(dir.Write("lf.txt", lf), from_lf));
  // Read byte by byte, so that each CR arrives without its LF.
  ASSERT_TRUE(ReadSiteList(dir.Write("crlf.txt", crlf), from_crlf, ReadOneByte));
  EXPECT_EQ(from_lf.events.size(), 6u);
  EXPECT_EQ(from_crlf.events, from_lf.events);
}

TEST(SiteListReaderTest, NoFileIsNoListAndNoError) {
  const TempDirectory dir;
  RecordingSink sink;
  EXPECT_FALSE(ReadSiteList(dir.path() + "Website_sffb.txt", sink));
  // A directory of that name is treated like a missing file: the result is false, and the sink
  // gets no call, not even for an end.
  std::filesystem::create_directory(dir.path() + "Website_sffb.txt");
  EXPECT_FALSE(ReadSiteList(dir.path() + "Website_sffb.txt", sink));
  EXPECT_TRUE(sink.events.empty());
}

TEST(SiteListReaderTest, UnreadableFileIsAccessDenied) {
  const TempDirectory dir;
  // Others may pass through the directory but not list it. The user the child becomes can thus
  // reach the file, and the refusal comes from the file's own mode and not from this directory.
  std::filesystem::permissions(dir.path(),
                               std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  const std::string path = dir.Write("Website_sffb.txt", "a=b=0=1\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const test_support::ChildResult child = test_support::RunInChild([&path](std::string& message) {
    // Root may open a file whatever its mode, so a run as root has to give up that right first.
    // This happens in a child because the change of user would otherwise hold for the tests that
    // follow. The child reports through its message, which the parent compares.
    if (::geteuid() == 0 && !test_support::BecomeNobody()) return 2;
    RecordingSink sink;
    try {
      const bool found = ReadSiteList(path, sink);
      message = std::string(found ? "read " : "no file ") + std::to_string(sink.events.size()) + " events";
    } catch (const InOutError& error) {
      message = std::to_string(error.Code()) + " " + error.what() + ", " +
                std::to_string(sink.events.size()) + " events";
    }
    return 0;
  });
  ASSERT_EQ(child.exit_code, 0) << "cannot become user 65534";
  EXPECT_EQ(child.message, std::to_string(EACCES) + " File access denied, 0 events");
}

// A writer of the list file holds an exclusive lock while it writes.
class LockedFile {
 public:
  // LOCK_NB makes flock fail at once with EWOULDBLOCK where it would otherwise wait. A flock lock
  // belongs to one opening of the file, so two openings in the same process conflict just as two
  // programs would, and a single test can play both sides.
  LockedFile(const std::string& path, int operation) : fd_(::open(path.c_str(), O_RDWR)) {
    locked_ = fd_ >= 0 && ::flock(fd_, operation | LOCK_NB) == 0;
    // Taken at once, before another call can change errno. It holds the error of open when that
    // failed, since flock is then not called.
    if (!locked_) code_ = errno;
  }
  // Closing the only descriptor of this opening also releases its lock, so the lock lasts exactly
  // as long as the object.
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool locked() const { return locked_; }
  int code() const { return code_; }

 private:
  int fd_;
  bool locked_ = false;
  int code_ = 0;
};

TEST(SiteListReaderTest, FileLockedByAWriterIsNotRead) {
  const TempDirectory dir;
  const std::string path = dir.Write("Website_sffb.txt", "a=b=0=1\r\n");
  // Stays locked to the end of the test. The reader must report the lock as an error and not wait
  // for it, or the test would never finish.
  const LockedFile writer(path, LOCK_EX);
  ASSERT_TRUE(writer.locked());
  RecordingSink sink;
  try {
    ReadSiteList(path, sink);
    FAIL() << "read a locked file";
  } catch (const InOutError& error) {
    EXPECT_EQ(error.Code(), EWOULDBLOCK);
    // The number is written out, so this expects EWOULDBLOCK to be 11, as on Linux.
    EXPECT_STREQ(error.what(), "I/O error 11");
  }
  EXPECT_TRUE(sink.events.empty());
}

// While the list is read, others may read it too, but no writer gets its lock.
TEST(SiteListReaderTest, FileIsSharedForReadingOnlyWhileRead) {
  const TempDirectory dir;
  const std::string path = dir.Write("Website_sffb.txt", "a=b=0=1\r\nc=d=0=1\r\n");
  class ProbingSink : public RecordingSink {
   public:
    explicit ProbingSink(std::string path) : path_(std::move(path)) {}
    void OnEntry(ListEntry entry) override {
      // Probes once, at the first entry, while the reader is still inside ReadSiteList. The base
      // class adds an event below, so the list is no longer empty at the second entry.
      if (events.empty()) {
        const LockedFile reader(path_, LOCK_SH);
        const LockedFile writer(path_, LOCK_EX);
        probe = std::string(reader.locked() ? "reader in" : "reader out") + ", " +
                (writer.locked() ? "writer in" : "writer out " + std::to_string(writer.code()));
      }
      RecordingSink::OnEntry(std::move(entry));
    }
    std::string probe;

   private:
    std::string path_;
  } sink(path);
  ASSERT_TRUE(ReadSiteList(path, sink));
  EXPECT_EQ(sink.probe, "reader in, writer out " + std::to_string(EWOULDBLOCK));
  // This temporary object gives its own lock back at the end of the statement.
  EXPECT_TRUE(LockedFile(path, LOCK_EX).locked()) << "the file stayed open after reading";
}

TEST(SiteListReaderTest, ReadFailureKeepsTheEntriesBeforeIt) {
  const TempDirectory dir;
  const std::string first_lines = "a=b=0=1\r\n;c\r\nd=e=1=1\r\n";
  const std::string path = dir.Write("Website_sffb.txt", first_lines + "f=g=0=0\r\n");
  std::size_t delivered = 0;
  // Hands out one byte per call until the first three lines are through, then fails as ::read
  // does, with -1 and errno set. The fourth line is in the file but none of it is delivered, so
  // the failure falls exactly on a line boundary.
  const auto failing_read = [&](int fd, void* buffer, std::size_t) -> ssize_t {
    if (delivered == first_lines.size()) {
      errno = EIO;
      return -1;
    }
    ++delivered;
    return ::read(fd, buffer, 1);
  };
  RecordingSink sink;
  try {
    ReadSiteList(path, sink, failing_read);
    FAIL() << "the read failure was lost";
  } catch (const InOutError& error) {
    EXPECT_EQ(error.Code(), EIO);
    EXPECT_STREQ(error.what(), "I/O error 5");
  }
  // There is no end event: a list broken off by an error ends with the exception alone, and the
  // sink keeps what it got before.
  EXPECT_EQ(sink.events, (Transcript{Entry(1, "a", "b", 0, 1), "2 comment", Entry(3, "d", "e", 1, 1)}));
  EXPECT_EQ(sink.records.size(), 2u);
  // Leaving through an exception must release the lock as well, or a writer would stay shut out
  // while the program runs.
  EXPECT_TRUE(LockedFile(path, LOCK_EX).locked()) << "the file stayed open after the failure";
}

}  // namespace
}  // namespace quorvel
