/*
 * Checks how the reader cuts a text into lines, using in-memory sources that control how many
 * bytes each read returns. The same texts are read through ReadLine() alone and with
 * ReadPlainLine() tried first, and both ways must give the same lines and the same final line
 * number. Fixed rows state the rules, small buffers and short reads move the boundaries about, and
 * random texts are held against a plain model. The remaining tests cover reads past the end, very
 * long lines and failing or interrupted reads.
 */
#include "core/sitelist/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "tests/support/list_rules_model.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

// Hands out `text` at most `chunk` bytes per read, as a file or a slow device would.
ByteSource SourceOf(const std::string& text, std::size_t chunk = SIZE_MAX, int* reads = nullptr) {
  // The closure owns a copy of the text and its own position, so the caller's string may go away;
  // the counter behind `reads` must outlive it.
  return [text, chunk, reads, at = std::size_t{0}](char* buffer, std::size_t size) mutable -> ssize_t {
    if (reads != nullptr) ++*reads;
    // With chunks of 3, the four bytes "a\nbc" come as 3, then 1, then 0, and 0 tells the reader
    // that the text has ended. A chunk of 0 would therefore look like an empty text.
    const std::size_t count = std::min({size, chunk, text.size() - at});
    std::memcpy(buffer, text.data() + at, count);
    at += count;
    return static_cast<ssize_t>(count);
  };
}

// Every line up to the end of the text; the last element is the line number the end was found at.
struct Lines {
  std::vector<std::string> texts;
  // One more than the number of lines, also when the last line has no line end.
  int end_line = 0;
  bool operator==(const Lines&) const = default;
};

void PrintTo(const Lines& lines, std::ostream* out) {
  *out << "{";
  // PrintToString escapes control bytes, so a stray CR, NUL or Ctrl-Z shows in the failure
  // message.
  for (const std::string& text : lines.texts) *out << ::testing::PrintToString(text) << " ";
  *out << "end at line " << lines.end_line << "}";
}

// Every line, and the line number past the last. With `plain_first`, each line is taken as the list
// reader takes it: as a plain line where the reader can (its "=" marked), else as any line.
Lines ReadAll(LineReader& reader, bool plain_first = false) {
  Lines lines;
  for (;;) {
    PlainLine plain;
    // A refused plain read must leave the line untouched, because ReadLine() below has to deliver
    // that same line from its first byte.
    if (plain_first && reader.ReadPlainLine(plain)) {
      std::uint64_t equals = 0;
      // Bit i stands for byte i: "a=b=c" gives bits 1 and 3, which is 10. The shift is defined for
      // i below 64, which the 63-byte limit of a plain line respects.
      for (std::size_t i = 0; i < plain.text.size(); ++i) {
        if (plain.text[i] == '=') equals |= std::uint64_t{1} << i;
      }
      EXPECT_EQ(plain.equals, equals) << ::testing::PrintToString(std::string(plain.text));
      lines.texts.emplace_back(plain.text);
      continue;
    }
    const TextLine line = reader.ReadLine();
    // The flag decides, not the empty text: an empty line inside the text is also empty but does
    // not carry it.
    if (line.end_of_text) {
      EXPECT_TRUE(line.text.empty());
      lines.end_line = reader.LineNumber();
      return lines;
    }
    lines.texts.emplace_back(line.text);
  }
}

Lines ReadAllPlainFirst(LineReader& reader) { return ReadAll(reader, /*plain_first=*/true); }

struct LineCase {
  const char* rule;
  std::string input;
  Lines expected;
};

// Literals are split after \x1A where a letter such as "b" follows, since the hex escape would
// otherwise swallow it. Texts with a NUL need the s suffix, or they would end at that byte.
const LineCase kLineCases[] = {
    {"an empty text has no line", "", {{}, 1}},
    {"LF ends a line", "a\nbc\n", {{"a", "bc"}, 3}},
    {"CR LF ends a line", "a\r\nbc\r\n", {{"a", "bc"}, 3}},
    {"the last line needs no line end", "a\nbc", {{"a", "bc"}, 3}},
    {"an empty line is a line", "a\n\nb", {{"a", "", "b"}, 4}},
    {"a lone CR is removed and ends nothing", "a\rb\rc\r", {{"abc"}, 2}},
    {"CR before CR LF", "a\r\r\nb", {{"a", "b"}, 3}},
    {"a line of CRs reads as empty", "\r\r\nx", {{"", "x"}, 3}},
    {"Ctrl-Z at the start of a line ends the text",
     "a\n\x1A"
     "b\nc\n",
     {{"a"}, 2}},
    {"Ctrl-Z after the last line end changes nothing", "a\nb\n\x1A", {{"a", "b"}, 3}},
    {"Ctrl-Z inside a line ends it and the text",
     "ab\x1A"
     "cd\nef\n",
     {{"ab"}, 2}},
    {"CR before Ctrl-Z is still removed", "ab\r\x1A", {{"ab"}, 2}},
    {"NUL belongs to the line", "\0a\0\nb"s, {{"\0a\0"s, "b"}, 3}},
    {"other control bytes belong to the line", "\t\x01\x7F\xFF\n", {{"\t\x01\x7F\xFF"}, 2}},
    // Lines about as long as the longest plain line (63 bytes), and lines ending at the text's end.
    {"a line of 63 bytes", std::string(30, 'a') + "=" + std::string(32, 'b') + "\nc",
     {{std::string(30, 'a') + "=" + std::string(32, 'b'), "c"}, 3}},
    {"a line of 64 bytes", std::string(64, 'a') + "\n=", {{std::string(64, 'a'), "="}, 3}},
    {"a line ending at the text's end", "a=b=c=1=0", {{"a=b=c=1=0"}, 2}},
    {"a line ending at the text's end with CR", "a=b\r", {{"a=b"}, 2}},
    {"Ctrl-Z right after a line", "a=b\n\x1A" "c=d\n", {{"a=b"}, 2}},
};

TEST(LineReaderTest, ReadsLinesByTheLineRules) {
  for (const LineCase& c : kLineCases) {
    LineReader reader(SourceOf(c.input));
    EXPECT_EQ(ReadAll(reader), c.expected) << c.rule;
    // The first reader has used up its source, so the second way gets a fresh one.
    LineReader plain_first(SourceOf(c.input));
    EXPECT_EQ(ReadAllPlainFirst(plain_first), c.expected) << c.rule << ", plain lines first";
  }
}

// Chunk and buffer boundaries may fall anywhere, also between CR and LF.
TEST(LineReaderTest, PiecesAndSmallBuffersReadTheSame) {
  for (const LineCase& c : kLineCases) {
    // Most rows hold lines longer than these buffers, so a line has to be put together over
    // several reads.
    for (std::size_t buffer_size = 1; buffer_size <= 5; ++buffer_size) {
      LineReader one_byte_reads(SourceOf(c.input, 1), buffer_size);
      EXPECT_EQ(ReadAll(one_byte_reads), c.expected) << c.rule << ", buffer " << buffer_size;
      LineReader three_byte_reads(SourceOf(c.input, 3), buffer_size);
      EXPECT_EQ(ReadAll(three_byte_reads), c.expected) << c.rule << ", buffer " << buffer_size;
      LineReader plain_first(SourceOf(c.input, 3), buffer_size);
      EXPECT_EQ(ReadAllPlainFirst(plain_first), c.expected)
          << c.rule << ", buffer " << buffer_size << ", plain lines first";
    }
  }
}

// The line rules as plainly as they can be written (tests/support/list_rules_model.h).
Lines ModelLines(const std::string& text) {
  Lines lines{test_support::ModelLines(text), 0};
  lines.end_line = static_cast<int>(lines.texts.size()) + 1;
  return lines;
}

TEST(LineReaderTest, RandomTextsReadAsTheRulesSay) {
  std::mt19937 random(20240611);
  // One byte in eight is a Ctrl-Z on average, so these texts tend to end early. The second
  // alphabet has none, which lets the whole text be read.
  const std::string bytes = "ab\r\n\x1A\0\xD6 "s;
  // Plain lines come with few breaking bytes: a second alphabet of mostly letters and "=".
  const std::string plain_bytes = "abcdefgh==\n"s;
  for (int round = 0; round < 5000; ++round) {
    const std::string& alphabet = round % 2 == 0 ? bytes : plain_bytes;
    std::string text(std::uniform_int_distribution<std::size_t>(0, 150)(random), 'a');
    for (char& c : text) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    // Starts at 1 because a read of 0 bytes would mean the end of the text.
    const auto chunk = std::uniform_int_distribution<std::size_t>(1, 40)(random);
    const auto buffer_size = std::uniform_int_distribution<std::size_t>(1, 130)(random);
    LineReader reader(SourceOf(text, chunk), buffer_size);
    ASSERT_EQ(ReadAll(reader), ModelLines(text))
        << ::testing::PrintToString(text) << ", chunks of " << chunk << ", buffer " << buffer_size;
    LineReader plain_first(SourceOf(text, chunk), buffer_size);
    ASSERT_EQ(ReadAllPlainFirst(plain_first), ModelLines(text))
        << ::testing::PrintToString(text) << ", chunks of " << chunk << ", buffer " << buffer_size
        << ", plain lines first";
  }
}

// The line number goes on counting with each read past the end, here 2, 3 and 4, so a caller who
// wants the line of the end must ask after the first such read.
TEST(LineReaderTest, EveryReadAfterTheEndGivesAnEmptyLine) {
  LineReader reader(SourceOf("a"));
  EXPECT_EQ(reader.ReadLine().text, "a");
  for (int line = 2; line <= 4; ++line) {
    const TextLine after = reader.ReadLine();
    EXPECT_TRUE(after.text.empty());
    EXPECT_TRUE(after.end_of_text);
    EXPECT_EQ(reader.LineNumber(), line);
  }
}

TEST(LineReaderTest, NothingAfterCtrlZIsRead) {
  int reads = 0;
  // Reading all 103 bytes in twos would take 52 reads; the count shows that the reader stops
  // asking once it has met the Ctrl-Z.
  LineReader reader(SourceOf("a\n\x1A" + std::string(100, 'x'), 2, &reads), 2);
  EXPECT_EQ(ReadAll(reader), (Lines{{"a"}, 2}));
  EXPECT_EQ(reads, 2);  // "a\n", then the chunk holding the Ctrl-Z
}

TEST(LineReaderTest, LineLongerThanTheBufferComesWhole) {
  // 1048576 bytes, 256 times the buffer given below.
  const std::string long_line(1 << 20, 'n');
  LineReader reader(SourceOf(long_line + "\r\nnext"), 4096);
  EXPECT_EQ(reader.ReadLine().text, long_line);
  EXPECT_EQ(reader.ReadLine().text, "next");
}

TEST(LineReaderTest, ReadFailureThrowsWithTheSystemCode) {
  int calls = 0;
  // The first call delivers a whole line and the start of another. The second ReadLine() needs
  // more bytes, meets the failure and must throw instead of handing out "b" as a last line.
  LineReader reader([&calls](char* buffer, std::size_t) -> ssize_t {
    if (++calls == 1) {
      std::memcpy(buffer, "a\nb", 3);
      return 3;
    }
    // Fails the way read() does, with -1 and the cause in errno.
    errno = EIO;
    return -1;
  });
  EXPECT_EQ(reader.ReadLine().text, "a");
  try {
    reader.ReadLine();
    FAIL() << "no error";
  } catch (const InOutError& error) {
    EXPECT_EQ(error.Code(), EIO);
    EXPECT_STREQ(error.what(), "I/O error 5");
  }
}

TEST(LineReaderTest, InterruptedReadIsRetried) {
  bool interrupted = false;
  ByteSource text = SourceOf("a\n");
  // Fails once before touching the wrapped source, so no byte is lost and the retry starts at "a".
  // The lambda refers to both locals, which must outlive the reader.
  LineReader reader([&](char* buffer, std::size_t size) -> ssize_t {
    if (!interrupted) {
      interrupted = true;
      errno = EINTR;
      return -1;
    }
    return text(buffer, size);
  });
  EXPECT_EQ(ReadAll(reader), (Lines{{"a"}, 2}));
}

}  // namespace
}  // namespace quorvel
