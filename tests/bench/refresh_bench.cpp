// The list refresh against curl: both fetch the same 10 MB list from nginx on loopback, in turns, in the
// same run. Prints the median of each and their ratio; the refresh should stay within 1.2x of curl.
// The last line is the row `make bench` puts in its table.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/common/program_dir.h"
#include "core/refresh/list_refresh.h"
#include "tests/bench/curl_run.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_directory.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::test_support::NginxServer;
using quorvel::test_support::TempDirectory;

constexpr std::size_t kListBytes = 10 * 1024 * 1024;
constexpr int kRuns = 15;

std::string BigList() {
  std::string list;
  list.reserve(kListBytes + 100);
  for (int i = 0; list.size() < kListBytes; ++i) {
    list += "\xCB\xBD\xB7\xFE" + std::to_string(i) + "=http://site" + std::to_string(i) +
            ".example.org/=" + std::to_string(i % 2) + "=" + std::to_string(i % 3) + "\r\n";
  }
  list.resize(kListBytes);
  return list;
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

off_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

}  // namespace

int main() {
  if (!quorvel::test_support::NginxInstalled()) {
    std::fprintf(stderr, "bench_refresh: %s is not installed\n", quorvel::test_support::kNginxPath);
    return 1;
  }
  TempDirectory site;
  TempDirectory program;
  TempDirectory curl_directory;
  ::chmod(site.path().c_str(), 0755);
  ::mkdir((site.path() + "sf_html").c_str(), 0755);
  const std::string name(quorvel::kListFileName);
  quorvel::test_support::WriteWholeFile(site.path() + "sf_html/" + name, BigList());
  NginxServer nginx(site.path());
  if (!nginx.running()) {
    std::fprintf(stderr, "bench_refresh: nginx did not start: %s\n", nginx.error().c_str());
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(nginx.port()) + "/sf_html/" + name;
  const quorvel::RefreshTarget target{"127.0.0.1", nginx.port(), program.path()};
  const std::string curl_file = curl_directory.path() + name;

  std::vector<double> refresh_ms;
  std::vector<double> curl_wall_ms;
  std::vector<double> curl_transfer_ms;
  for (int run = -1; run < kRuns; ++run) {  // run -1 warms the page cache and nginx
    const auto started = Clock::now();
    const quorvel::RefreshReport report = quorvel::RefreshList(target, quorvel::kListFileName);
    const double refresh = Milliseconds(Clock::now() - started);
    double wall = 0;
    double transfer = 0;
    const bool curl_ok = quorvel::bench::RunCurl(url, curl_file, wall, transfer);
    if (!report.online || report.bytes != kListBytes || !curl_ok ||
        SizeOf(curl_file) != static_cast<off_t>(kListBytes)) {
      std::fprintf(stderr, "bench_refresh: a fetch failed (%s; curl %s)\n", report.reason.c_str(),
                   curl_ok ? "ok" : "failed");
      return 1;
    }
    if (run < 0) continue;
    refresh_ms.push_back(refresh);
    curl_wall_ms.push_back(wall);
    curl_transfer_ms.push_back(transfer);
  }

  const double refresh = Median(refresh_ms);
  const double curl_wall = Median(curl_wall_ms);
  const double curl_transfer = Median(curl_transfer_ms);
  std::printf("list refresh of %zu bytes from nginx on loopback, median of %d runs\n", kListBytes, kRuns);
  std::printf("  RefreshList                 %8.2f ms\n", refresh);
  std::printf("  curl -s -o FILE (process)   %8.2f ms   ratio %.2f\n", curl_wall, refresh / curl_wall);
  std::printf("  curl -s -o FILE (time_total)%8.2f ms   ratio %.2f\n", curl_transfer,
              refresh / curl_transfer);
  // The row of the common table, against curl's own measure of its transfer: neither figure holds
  // a process start, so the two measure the same work. Lower is better.
  std::printf("%-44s %10.1f ms %10.1f ms %8.2f  (target <= 1.20)\n", "refresh, 10 MB from nginx (vs curl)",
              refresh, curl_transfer, refresh / curl_transfer);
  return 0;
}
