// Reading the site list is on the start-up path. This measures ReadSiteList on a generated list of
// 1,000,000 lines against `wc -l` on the same file, which is about as fast as lines can be counted.
// Not a test: it prints figures and the ratio; the aim is at least a third of wc's lines per second.
// The lines ending in "target)" are the rows `make bench` puts in its table.
//
// How the figures are read: the file is in the page cache for every run (written just before, and
// read by each run before the next); each run times the reader, the line rules alone, `wc -l` and the
// reader keeping its records, one right after the other, so that all four meet the machine at the
// same speed; the ratio is the median of the runs' own ratios. On a shared virtual machine the speed
// of a processor moves by half or more for seconds at a time, and it moves the reader's work (most of
// it computing) much more than wc's (most of it the kernel copying the file): a pair of figures from
// one moment is a fair comparison, a median of each taken over different moments is not.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/sitelist/site_list_reader.h"
#include "tests/support/temp_directory.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 1'000'000;
constexpr int kRuns = 15;

class CountingSink : public quorvel::SiteListSink {
 public:
  void OnEntry(quorvel::ListEntry entry) override {
    ++entries;
    checksum += entry.record->Category + entry.record->Access + static_cast<long>(entry.caption.size());
  }
  void OnSkipped(int, quorvel::SkipReason) override { ++skipped; }
  void OnEnd(int line, quorvel::EndReason) override { end_line = line; }

  long entries = 0;
  long skipped = 0;
  long checksum = 0;
  int end_line = 0;
};

// Keeps every record, as the window does until it closes: the records of a million entries are 104 MB
// of fresh memory, and on a virtual machine its first touch costs more than reading the file. Where
// the sink keeps them is made and touched before the reading, so that only the records are measured.
class KeepingSink : public quorvel::SiteListSink {
 public:
  explicit KeepingSink(std::size_t room) : kept_(room) {}
  ~KeepingSink() override {
    for (std::size_t i = 0; i < count_; ++i) quorvel::SiteEntryPtr{kept_[i]}.reset();
  }
  void OnEntry(quorvel::ListEntry entry) override {
    if (count_ < kept_.size()) kept_[count_++] = entry.record.release();
  }
  std::size_t count() const { return count_; }

 private:
  std::vector<TSiteEntry*> kept_;
  std::size_t count_ = 0;
};

// A list shaped like the real one: GBK names, bare host names, CR LF line ends, a comment now and then.
std::string GenerateList(const quorvel::test_support::TempDirectory& dir) {
  const char* names[] = {"\xCB\xBD\xB7\xFE\xB7\xA2\xB2\xBC\xCD\xF8", "\xD0\xC2\xBF\xAA\xB4\xAB\xC6\xE6",
                         "\xC2\xDB\xCC\xB3", "\xD6\xD0\xCE\xC4\xBE\xAB\xC6\xB7\xB7\xFE"};
  std::string text;
  text.reserve(static_cast<std::size_t>(kLines) * 48);
  for (int i = 0; i < kLines; ++i) {
    if (i % 100 == 0) {
      text += ";\xB5\xD8\xD6\xB7\xC1\xD0\xB1\xED " + std::to_string(i) + "\r\n";
      continue;
    }
    text += names[i % 4];
    text += std::to_string(i);
    text += "=www.site";
    text += std::to_string(i * 7);
    text += ".com=";
    text += std::to_string(i % 2);
    text += '=';
    text += std::to_string((i / 2) % 2);
    text += "\r\n";
  }
  return dir.Write("Website_sffb.txt", text);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Runs `wc -l FILE` with its output thrown away; false when it could not run or failed.
bool RunWc(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "wc", option = "-l", file = path;
  char* argv[] = {program.data(), option.data(), file.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "wc", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The lines alone, without fields or records, read as the reader reads them: what the line rules cost.
long CountLines(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  quorvel::LineReader lines([fd](char* buffer, std::size_t size) { return read(fd, buffer, size); });
  long count = 0;
  for (quorvel::PlainLine plain;; ++count) {
    if (!lines.ReadPlainLine(plain) && lines.ReadLine().end_of_text) break;
  }
  close(fd);
  return count;
}

}  // namespace

int main() {
  const quorvel::test_support::TempDirectory dir;
  const std::string path = GenerateList(dir);
  std::cout << "list: " << kLines << " lines, "
            << std::ifstream(path, std::ios::ate | std::ios::binary).tellg() << " bytes; median of " << kRuns
            << " runs\n";

  std::vector<double> reader_times;
  std::vector<double> line_times;
  std::vector<double> wc_times;
  std::vector<double> keeping_times;
  std::vector<double> ratios;          // wc's time over the reader's, run by run
  std::vector<double> keeping_ratios;  // the same for the reader keeping its records
  for (int run = 0; run < kRuns; ++run) {
    CountingSink sink;
    const auto reader_start = Clock::now();
    const bool found = quorvel::ReadSiteList(path, sink);
    reader_times.push_back(Seconds(Clock::now() - reader_start));
    if (sink.entries + sink.skipped != kLines) {
      std::cerr << "run " << run << ": the reader saw " << sink.entries + sink.skipped << " lines"
                << (found ? "" : " (no file)") << ", the end at line " << sink.end_line << "\n";
      return 1;
    }

    const auto lines_start = Clock::now();
    if (CountLines(path) != kLines) {
      std::cerr << "the line reader miscounted\n";
      return 1;
    }
    line_times.push_back(Seconds(Clock::now() - lines_start));

    const auto wc_start = Clock::now();
    if (!RunWc(path)) {
      std::cerr << "wc -l failed\n";
      return 1;
    }
    wc_times.push_back(Seconds(Clock::now() - wc_start));

    {
      KeepingSink keeping(kLines);
      const auto keeping_start = Clock::now();
      quorvel::ReadSiteList(path, keeping);
      keeping_times.push_back(Seconds(Clock::now() - keeping_start));
      if (static_cast<long>(keeping.count()) != sink.entries) {
        std::cerr << "the keeping reader kept " << keeping.count() << " records\n";
        return 1;
      }
    }
    ratios.push_back(wc_times.back() / reader_times.back());
    keeping_ratios.push_back(wc_times.back() / keeping_times.back());
  }

  const auto ms = [](const std::vector<double>& values) { return Median(values) * 1e3; };
  const double reader_ms = ms(reader_times);
  const double line_ms = ms(line_times);
  const double wc_ms = ms(wc_times);
  const double keeping_ms = ms(keeping_times);
  std::printf("ReadSiteList:       %12.0f lines/s (%.1f ms)\n", kLines / reader_ms * 1e3, reader_ms);
  std::printf("  lines alone:      %12.0f lines/s (%.1f ms)\n", kLines / line_ms * 1e3, line_ms);
  std::printf("  keeping records:  %12.0f lines/s (%.1f ms)\n", kLines / keeping_ms * 1e3, keeping_ms);
  std::printf("wc -l:              %12.0f lines/s (%.1f ms)\n", kLines / wc_ms * 1e3, wc_ms);
  std::printf("ratio over the runs: %.2f to %.2f, keeping records %.2f to %.2f\n",
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
              *std::min_element(keeping_ratios.begin(), keeping_ratios.end()),
              *std::max_element(keeping_ratios.begin(), keeping_ratios.end()));
  // The rows of the common table: the ratio is of lines per second, ours to wc's, so higher is better.
  std::printf("%-44s %10.1f ms %10.1f ms %8.2f  (target >= 0.33)\n", "reader, 1,000,000 lines (vs wc -l)",
              reader_ms, wc_ms, Median(ratios));
  std::printf("%-44s %10.1f ms %10.1f ms %8.2f  (no target: 104 MB of fresh records)\n",
              "reader keeping every record (vs wc -l)", keeping_ms, wc_ms, Median(keeping_ratios));
  return 0;
}
