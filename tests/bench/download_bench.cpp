// A 200 MB download through the pane against `curl -o` of the same file, both from nginx on loopback,
// in turns, in the same run: the pane's navigation turns into a download whose destination is
// accepted at once (the save dialog's seam), the program fetches it itself into the temporary file and
// puts it in place. Prints the medians and their ratio (the download should stay within 1.5x of curl).
// A second reference is the bare engine (a plain view of a context of its own, its download written
// straight to the file, none of the program's code) fetching the same file in the same turns.
// Then the same file through a relay that cuts the connection half way: what nginx sent for it, the
// resume included, against the file's size (at most 1.02). Last, a 1 GB file: the program's resident
// memory when all of it has arrived against when 50 MB had (at most a tenth more). Needs an X display.
#include <dirent.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "browser/common/main_context_wait.h"
#include "browser/downloads/download_manager.h"
#include "browser/pane/browser_pane.h"
#include "tests/bench/curl_run.h"
#include "tests/support/cutting_relay.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_directory.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::Download;
using quorvel::DownloadManager;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kFileBytes = 200 * kMiB;
constexpr std::uint64_t kBigFileBytes = 1024 * kMiB;
constexpr std::uint64_t kEarlySample = 50 * kMiB;
constexpr int kRuns = 5;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Resident memory in MiB, from /proc/PID/status.
double ResidentMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

// A plain view of a context of its own, which turns every answer into a download straight to `file`.
class BareEngine {
 public:
  explicit BareEngine(std::string file) : file_uri_(g_filename_to_uri(file.c_str(), nullptr, nullptr)) {
    context_ = webkit_web_context_new();
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    g_signal_connect(view_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) -> gboolean {
                       if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                       webkit_policy_decision_download(decision);
                       return TRUE;
                     }),
                     nullptr);
    g_signal_connect(
        context_, "download-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, BareEngine* self) {
          g_signal_connect(download, "decide-destination",
                           G_CALLBACK(+[](WebKitDownload* d, char*, BareEngine* engine) -> gboolean {
                             webkit_download_set_allow_overwrite(d, TRUE);
                             webkit_download_set_destination(d, engine->file_uri_);
                             return TRUE;
                           }),
                           self);
          g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, BareEngine* engine) {
                             engine->received_ = webkit_download_get_received_data_length(d);
                             engine->finished_ = true;
                           }),
                           self);
        }),
        this);
  }
  ~BareEngine() {
    gtk_widget_destroy(window_);
    g_object_unref(context_);
    g_free(file_uri_);
  }

  // Milliseconds from the start of the load to the end of the download, or a negative number.
  double Download(const std::string& url, guint timeout_ms) {
    finished_ = false;
    const auto started = Clock::now();
    webkit_web_view_load_uri(view_, url.c_str());
    if (!quorvel::RunMainContextUntil([this] { return finished_; }, timeout_ms) || received_ != kFileBytes)
      return -1;
    return Milliseconds(Clock::now() - started);
  }

 private:
  char* file_uri_;
  WebKitWebContext* context_;
  WebKitWebView* view_;
  GtkWidget* window_;
  bool finished_ = false;
  std::uint64_t received_ = 0;
};

struct Memory {
  double program = 0;
};

// A file whose every 4 KiB block differs from the ones before it.
void WriteFile(const std::string& path, std::uint64_t bytes) {
  std::ofstream file(path, std::ios::binary);
  std::string block(kMiB, '\0');
  for (std::uint64_t mib = 0; mib < bytes / kMiB; ++mib) {
    for (std::size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(mib + i / 4096 + 1);
    file.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream one(a, std::ios::binary), two(b, std::ios::binary);
  std::string x(kMiB, '\0'), y(kMiB, '\0');
  while (one && two) {
    one.read(x.data(), static_cast<std::streamsize>(x.size()));
    two.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (one.gcount() != two.gcount() || x.compare(0, one.gcount(), y, 0, two.gcount()) != 0) return false;
  }
  return !one && !two;
}

// The body bytes nginx sent for `target` in the access log's lines after `from` (combined format: the
// status, then the bytes, after the quoted request).
std::vector<std::uint64_t> BodyBytesSent(const std::string& log, std::size_t from,
                                         const std::string& target) {
  std::vector<std::uint64_t> sent;
  for (std::size_t at = from; at < log.size();) {
    const std::size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end - at);
    at = end == std::string::npos ? log.size() : end + 1;
    const std::size_t request = line.find("\"GET " + target + " ");
    if (request == std::string::npos) continue;
    const std::size_t quote = line.find('"', request + 1);
    unsigned status = 0;
    unsigned long long bytes = 0;
    if (std::sscanf(line.c_str() + quote + 1, " %u %llu", &status, &bytes) == 2) sent.push_back(bytes);
  }
  return sent;
}

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

int Run() {
  using quorvel::test_support::NginxServer;
  using quorvel::test_support::TempDirectory;
  if (!quorvel::test_support::NginxInstalled()) {
    std::fprintf(stderr, "bench_download: %s is not installed\n", quorvel::test_support::kNginxPath);
    return 1;
  }
  TempDirectory site;
  TempDirectory saves;
  ::chmod(site.path().c_str(), 0755);
  WriteFile(site.path() + "client.bin", kFileBytes);
  WriteFile(site.path() + "big.bin", kBigFileBytes);
  // Sent as a file the pane cannot show: its navigation becomes a download.
  NginxServer nginx(site.path(), "default_type application/octet-stream;");
  if (!nginx.running()) {
    std::fprintf(stderr, "bench_download: nginx did not start: %s\n", nginx.error().c_str());
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(nginx.port()) + "/client.bin";
  const std::string big_url = "http://127.0.0.1:" + std::to_string(nginx.port()) + "/big.bin";
  const std::string ours_file = saves.path() + "client.bin";
  const std::string curl_file = saves.path() + "curl.bin";
  BareEngine bare(saves.path() + "bare.bin");

  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(800, 600));
  auto* client = new wxPanel(frame);
  quorvel::BrowserPane pane(client);
  frame->Show();
  pane.CreateView();
  DownloadManager& manager = DownloadManager::Instance();
  manager.SetDestinationAsker(
      [&](const std::string&, const std::string& name) { return saves.path() + name; });

  // Runs one download through the pane to its end; the milliseconds it took, or a negative number.
  // `sample` runs every 5 ms meanwhile with the download and what has arrived.
  const auto through_pane = [&](const std::string& address, const std::string& saved,
                                const std::function<void(std::uint64_t)>& sample) -> double {
    ::unlink(saved.c_str());
    const std::size_t before = manager.Downloads().size();
    const auto started = Clock::now();
    pane.NavigateTo(address);
    struct Sampler {
      DownloadManager& manager;
      std::size_t before;
      const std::function<void(std::uint64_t)>& sample;
    } sampler{manager, before, sample};
    const guint sampling = g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
          auto& s = *static_cast<Sampler*>(data);
          if (s.manager.Downloads().size() > s.before && s.sample)
            s.sample(s.manager.Downloads().back()->Received());
          return G_SOURCE_CONTINUE;
        },
        &sampler);
    const bool ended = quorvel::RunMainContextUntil(
        [&] {
          return manager.Downloads().size() > before &&
                 manager.Downloads().back()->GetState() == Download::State::kEnded;
        },
        240000);
    const double took = Milliseconds(Clock::now() - started);
    g_source_remove(sampling);
    if (manager.Downloads().size() <= before) return -1;
    const Download& download = *manager.Downloads().back();
    if (!ended || download.Outcome()->kind != quorvel::DownloadOutcome::Kind::kSaved ||
        quorvel::test_support::FileExists(saved + ".part")) {
      std::fprintf(stderr, "bench_download: the download did not complete: %s\n",
                   ended ? quorvel::OutcomeLine(*download.Outcome()).c_str() : "still running");
      return -1;
    }
    return took;
  };

  std::vector<double> ours_ms, bare_ms, curl_wall_ms, curl_transfer_ms;
  for (int run = -1; run < kRuns; ++run) {  // run -1 warms the page cache, nginx and the engine
    const double ours = through_pane(url, ours_file, {});
    const double engine = bare.Download(url, 120000);
    double wall = 0, transfer = 0;
    if (ours < 0 || engine < 0 || !quorvel::bench::RunCurl(url, curl_file, wall, transfer)) {
      std::fprintf(stderr, "bench_download: %s failed\n",
                   ours < 0     ? "the program's download"
                   : engine < 0 ? "the bare engine's download"
                                : "curl");
      return 1;
    }
    if (run < 0) continue;
    ours_ms.push_back(ours);
    bare_ms.push_back(engine);
    curl_wall_ms.push_back(wall);
    curl_transfer_ms.push_back(transfer);
  }
  if (!SameBytes(ours_file, site.path() + "client.bin")) {
    std::fprintf(stderr, "bench_download: the saved file differs from the one served\n");
    return 1;
  }

  // Cut half way: what nginx sent, the engine's first request and the resume included.
  std::uint64_t cut_sent = 0;
  std::string each_request;
  {
    quorvel::test_support::CuttingRelay relay(nginx.port(), kFileBytes / 2);
    const std::size_t log_before = nginx.AccessLog().size();
    const std::string cut_url = "http://127.0.0.1:" + std::to_string(relay.port()) + "/client.bin";
    if (through_pane(cut_url, ours_file, {}) < 0 || !relay.Cut() ||
        !SameBytes(ours_file, site.path() + "client.bin")) {
      std::fprintf(stderr, "bench_download: the download cut half way did not come whole\n");
      return 1;
    }
    // nginx writes its log line once the answer is over; the relay's connections are closed by now.
    quorvel::RunMainContextUntil([] { return false; }, 300);
    for (const std::uint64_t sent : BodyBytesSent(nginx.AccessLog(), log_before, "/client.bin")) {
      cut_sent += sent;
      char text[32];
      std::snprintf(text, sizeof text, " %.1f", sent / double(kMiB));
      each_request += text;
    }
  }

  // A gigabyte: the program's memory when 50 MB and when all of it have arrived.
  Memory early, late;
  const std::string big_file = saves.path() + "big.bin";
  if (through_pane(big_url, big_file, [&](std::uint64_t received) {
        if (received >= kEarlySample && early.program == 0) early.program = ResidentMiB(getpid());
        // A fast line brings the last megabytes between two samples: the samples past nine tenths,
        // and the one once all of it is there, count.
        if (received >= kBigFileBytes / 10 * 9) late.program = std::max(late.program, ResidentMiB(getpid()));
      }) < 0) {
    return 1;
  }
  late.program = std::max(late.program, ResidentMiB(getpid()));
  ::unlink(big_file.c_str());
  quorvel::DownloadsAllowClose(frame, /*may_refuse=*/false);
  frame->Destroy();

  const double ours = Median(ours_ms), engine = Median(bare_ms), curl_wall = Median(curl_wall_ms),
               curl_transfer = Median(curl_transfer_ms);
  std::printf("download of %llu MB from nginx on loopback, median of %d runs\n",
              static_cast<unsigned long long>(kFileBytes / kMiB), kRuns);
  std::printf("  through the pane            %8.1f ms\n", ours);
  std::printf("  the bare engine             %8.1f ms   ratio %.2f\n", engine, ours / engine);
  std::printf("  curl -s -o FILE (process)   %8.1f ms   ratio %.2f\n", curl_wall, ours / curl_wall);
  std::printf("  curl -s -o FILE (time_total)%8.1f ms   ratio %.2f\n", curl_transfer, ours / curl_transfer);
  std::printf("  cut at 50 %%: nginx sent %.1f MiB for the file of %.1f MiB, by request (MiB):%s\n",
              cut_sent / double(kMiB), kFileBytes / double(kMiB), each_request.c_str());
  std::printf("  resident memory, program:         %6.1f MiB at 50 MB, %6.1f MiB at 1 GB\n", early.program,
              late.program);
  // The rows of the common table. Lower is better.
  std::printf("%-44s %10.1f ms %10.1f ms %8.2f  (target <= 1.50)\n", "download, 200 MB from nginx (vs curl)",
              ours, curl_wall, ours / curl_wall);
  std::printf("%-44s %10.1f ms %10.1f ms %8.2f  (target <= 1.10)\n", "download, 200 MB (vs the bare engine)",
              ours, engine, ours / engine);
  std::printf("%-44s %9.1f MiB %9.1f MiB %8.3f  (target <= 1.02)\n",
              "cut at 50 % and resumed, bytes sent (vs file)", cut_sent / double(kMiB),
              kFileBytes / double(kMiB), double(cut_sent) / double(kFileBytes));
  std::printf("%-44s %9.1f MiB %9.1f MiB %8.2f  (target <= 1.10)\n",
              "memory at 1 GB of a download (vs 50 MB)", late.program, early.program,
              late.program / early.program);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  const int result = Run();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
