/*
 * Keeps downloads as small text files that can be read back after the program has ended.
 * EncodeRecord writes a fixed first line and then one "key value" line for each field, escaping
 * values so that a line break inside one cannot end its line; DecodeRecord reverses this.
 * SaveRecordFile writes that text through a temporary file, and LoadRecordFiles collects the files
 * whose names end as NewRecordPath makes them. Folder and file name are joined as they are, so a
 * folder passed in must end in "/", as the result of DownloadRecordsFolder does.
 */
#include "browser/downloads/download_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "browser/downloads/answer_head.h"

namespace quorvel {
namespace {

// DecodeRecord demands exactly this line, so changing it makes the records already on disk
// unreadable.
constexpr std::string_view kFirstLine = "quorvel-search download 1";

// The problems by stable names: the file outlives the program's version.
using Problem = DownloadProblem::Kind;
// Changing a name here makes records written with the old one load as kInterrupted. The stated
// count has to grow with each added entry.
constexpr std::array<std::pair<Problem, std::string_view>, 24> kProblemNames{{
    {Problem::kNone, "none"},
    {Problem::kConnectionCut, "cut"},
    {Problem::kStalled, "stalled"},
    {Problem::kCannotConnect, "no-connection"},
    {Problem::kServerBusy, "busy"},
    {Problem::kServerRefused, "refused"},
    {Problem::kWrongRangeStart, "range-start"},
    {Problem::kTotalChanged, "total-changed"},
    {Problem::kUnreadableRange, "bad-range"},
    {Problem::kBadLength, "bad-length"},
    {Problem::kNoRoom, "no-room"},
    {Problem::kBodyTooLong, "body-too-long"},
    {Problem::kHeadTooLong, "head-too-long"},
    {Problem::kBadRedirect, "bad-redirect"},
    {Problem::kTooManyRedirects, "redirects"},
    {Problem::kCodedAnswer, "coded"},
    {Problem::kDiskFull, "disk-full"},
    {Problem::kWriteFailed, "write-failed"},
    {Problem::kCertificate, "certificate"},
    {Problem::kInterrupted, "interrupted"},
    {Problem::kFileChanged, "file-changed"},
    {Problem::kRangesIgnored, "ranges-ignored"},
    {Problem::kAnswerDiffers, "answer-differs"},
    {Problem::kCannotPlace, "cannot-place"},
}};

// Escapes control bytes, 0x7F and "%" itself, and leaves blanks and UTF-8 bytes as they are: "50%"
// becomes "50%25" and a line break "%0A", which Unescaped turns back into the same bytes.
std::string Escaped(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : value) {
    // Where plain char is signed, UTF-8 bytes from 0x80 up would be negative, pass the test for
    // control bytes and index kHex below its start.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += c;
    }
  }
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Strict: a "%" without two hexadecimal digits after it, as in "abc%4", gives nothing, and
// DecodeRecord then refuses the whole record.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string value;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      value += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    value += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return value;
}

std::string_view ProblemName(Problem kind) {
  for (const auto& [problem, name] : kProblemNames) {
    if (problem == kind) return name;
  }
  return "none";
}

std::optional<Problem> ProblemNamed(std::string_view name) {
  for (const auto& [problem, known] : kProblemNames) {
    if (known == name) return problem;
  }
  return std::nullopt;
}

}  // namespace

std::string EncodeRecord(const DownloadRecord& record) {
  std::string text(kFirstLine);
  text += '\n';
  const auto line = [&](std::string_view key, std::string_view value) {
    // An empty value still leaves the blank after its key, which DecodeRecord needs to accept the
    // line.
    text.append(key).append(" ").append(Escaped(value)).append("\n");
  };
  line("url", record.url);
  line("referrer", record.referrer);
  line("user-agent", record.user_agent);
  line("name", record.name);
  line("destination", record.destination);
  line("part", record.part);
  line("replace", record.replace ? "yes" : "no");
  // An unknown length gets no line at all, so it loads as unset and stays distinct from a length
  // of 0.
  if (record.total) line("total", std::to_string(*record.total));
  line("validator", record.validator);
  line("type", record.type);
  line("state", record.paused ? "paused" : "stopped");
  line("problem", ProblemName(record.problem.kind));
  line("problem-first", record.problem.first);
  line("problem-second", record.problem.second);
  return text;
}

std::optional<DownloadRecord> DecodeRecord(std::string_view text) {
  // The size is compared before the index is used, since a text holding only the first line has no
  // byte there. Asking for the line break also turns away a first line that goes on, such as one
  // ending in "12".
  if (!text.starts_with(kFirstLine) || text.size() == kFirstLine.size() || text[kFirstLine.size()] != '\n')
    return std::nullopt;
  text.remove_prefix(kFirstLine.size() + 1);
  DownloadRecord record;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // a file cut short
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // Only the first blank separates, so "name my file.pdf" gives the key "name" and the value "my
    // file.pdf".
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, blank);
    const auto value = Unescaped(line.substr(blank + 1));
    if (!value) return std::nullopt;
    if (key == "url") {
      record.url = *value;
    } else if (key == "referrer") {
      record.referrer = *value;
    } else if (key == "user-agent") {
      record.user_agent = *value;
    } else if (key == "name") {
      record.name = *value;
    } else if (key == "destination") {
      record.destination = *value;
    } else if (key == "part") {
      record.part = *value;
    } else if (key == "replace") {
      record.replace = *value == "yes";
    } else if (key == "total") {
      record.total = ParseByteCount(*value);
      if (!record.total) return std::nullopt;
    } else if (key == "validator") {
      record.validator = *value;
    } else if (key == "type") {
      record.type = *value;
    } else if (key == "state") {
      record.paused = *value == "paused";
    } else if (key == "problem") {
      const auto problem = ProblemNamed(*value);
      // An unknown problem name does not cost the user the record, unlike an unreadable total
      // above.
      record.problem.kind = problem.value_or(Problem::kInterrupted);
    } else if (key == "problem-first") {
      record.problem.first = *value;
    } else if (key == "problem-second") {
      record.problem.second = *value;
    }
    // Keys of a later version are passed over.
  }
  // A missing line and an empty value count the same here. Other keys may be absent, and their
  // fields then keep the defaults of DownloadRecord.
  if (record.url.empty() || record.destination.empty() || record.part.empty()) return std::nullopt;
  return record;
}

// Returns 0, or the errno value of the first step that failed. The text goes to a ".new" file
// beside `path`, and the rename replaces the old record in one step, so a failed write leaves the
// old record as it was.
int SaveRecordFile(const std::string& path, const DownloadRecord& record) {
  const std::string text = EncodeRecord(record);
  const std::string fresh = path + ".new";
  // O_TRUNC clears what an interrupted save may have left under this name. Mode 0600 lets only the
  // owner read a newly created file, which holds the addresses visited.
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  std::size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk instead of as a
      // stale value or success.
      error = wrote < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  // Closing can report a write error that came late, so it is checked before the rename; an
  // earlier error takes precedence.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(fresh.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(fresh.c_str());
  return error;
}

std::vector<std::pair<std::string, DownloadRecord>> LoadRecordFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* directory = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      // ".download" has nine characters, so something must stand before it. A leftover ".new" file
      // does not end this way and is passed over.
      if (name.size() > 9 && name.ends_with(".download")) names.push_back(name);
    }
    ::closedir(directory);
  }
  // readdir promises no order; names from NewRecordPath begin with the time, so sorting them as
  // text puts the oldest first.
  std::sort(names.begin(), names.end());
  std::vector<std::pair<std::string, DownloadRecord>> records;
  for (const std::string& name : names) {
    const std::string path = folder + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened, or decoded further down, is skipped, so one bad record does
    // not hide the others.
    if (fd < 0) continue;
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0 && text.size() < 1024 * 1024;)
      text.append(chunk, got);
    ::close(fd);
    if (auto record = DecodeRecord(text)) records.emplace_back(path, std::move(*record));
  }
  return records;
}

std::string NewRecordPath(const std::string& folder) {
  // The time first, so that the records list in the order the downloads began.
  static std::mt19937_64 random{std::random_device{}()};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  char name[64];
  // Zero padding to 16 hexadecimal digits makes text order equal time order. The random half tells
  // apart records begun in the same microsecond. The name takes 34 characters, well within the
  // buffer.
  std::snprintf(
      name, sizeof name, "%016llx-%08x.download",
      static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
      static_cast<unsigned>(random()));
  return folder + name;
}

std::string DownloadRecordsFolder(const UserFolders& user) {
  const std::string data = UserDataHome(user);
  // An empty data home is passed on as empty, so a caller can tell that there is no folder instead
  // of getting a path built on nothing.
  return data.empty() ? data : data + std::string(kDataFolderName) + "/downloads/";
}

}  // namespace quorvel
