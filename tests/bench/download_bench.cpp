// A 200 MB download through the pane against `curl -o` of the same file, both from nginx on loopback,
// in turns, in the same run: the pane's navigation turns into a download whose destination is
// accepted at once (the save dialog's seam), the engine writes it into the temporary file and the
// program puts it in place. Prints the medians and their ratio (the download should stay within
// 1.5x of curl), and the resident memory of the program and of the engine's network process when
// 50 MB and when all 200 MB have arrived: neither may grow with the file.
// A second reference tells the engine's share from the program's: the bare engine (a plain view of
// a context of its own, its download written straight to the file, none of the program's code)
// fetching the same file in the same turns. Needs an X display.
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
#include <string>
#include <vector>

#include "browser/common/main_context_wait.h"
#include "browser/downloads/download_manager.h"
#include "browser/pane/browser_pane.h"
#include "tests/bench/curl_run.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_directory.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::Download;
using quorvel::DownloadManager;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kFileBytes = 200 * kMiB;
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

// The engine's network process, which receives and writes the download: a child of this process.
pid_t NetworkProcess() {
  pid_t found = 0;
  DIR* proc = opendir("/proc");
  while (dirent* item = readdir(proc)) {
    const pid_t pid = std::atoi(item->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('('), close = line.rfind(')');
    int parent = 0;
    char state = 0;
    std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent);
    if (parent == getpid() && line.substr(open + 1, close - open - 1).rfind("WebKitNetwork", 0) == 0)
      found = pid;
  }
  closedir(proc);
  return found;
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
  double network = 0;
};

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
  {
    std::ofstream file(site.path() + "client.bin", std::ios::binary);
    std::string block(kMiB, '\0');
    for (std::uint64_t mib = 0; mib < kFileBytes / kMiB; ++mib) {
      for (std::size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(mib + i / 4096);
      file.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  // Sent as a file the pane cannot show: its navigation becomes a download.
  NginxServer nginx(site.path(), "default_type application/octet-stream;");
  if (!nginx.running()) {
    std::fprintf(stderr, "bench_download: nginx did not start: %s\n", nginx.error().c_str());
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(nginx.port()) + "/client.bin";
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

  std::vector<double> ours_ms, bare_ms, curl_wall_ms, curl_transfer_ms;
  Memory early, late;
  for (int run = -1; run < kRuns; ++run) {  // run -1 warms the page cache, nginx and the engine
    ::unlink(ours_file.c_str());
    const std::size_t before = manager.Downloads().size();
    const auto started = Clock::now();
    pane.NavigateTo(url);
    // Samples memory as the data arrives; the program's own loop keeps running meanwhile.
    struct Sampler {
      DownloadManager& manager;
      std::size_t before;
      Memory early{}, late{};
      pid_t network = 0;
    } sampler{manager, before};
    const guint sampling = g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
          auto& s = *static_cast<Sampler*>(data);
          if (s.manager.Downloads().size() <= s.before) return G_SOURCE_CONTINUE;
          const Download& download = *s.manager.Downloads().back();
          if (!s.network) s.network = NetworkProcess();
          const std::uint64_t received = download.Received();
          Memory now{ResidentMiB(getpid()), s.network ? ResidentMiB(s.network) : 0};
          if (received >= kEarlySample && s.early.program == 0) s.early = now;
          if (received >= kFileBytes - 4 * kMiB) s.late = now;
          return G_SOURCE_CONTINUE;
        },
        &sampler);
    const bool ended = quorvel::RunMainContextUntil(
        [&] {
          return manager.Downloads().size() > before &&
                 manager.Downloads().back()->GetState() == Download::State::kEnded;
        },
        120000);
    const double ours = Milliseconds(Clock::now() - started);
    g_source_remove(sampling);
    const Download& download = *manager.Downloads().back();
    if (!ended || download.Outcome()->kind != quorvel::DownloadOutcome::Kind::kSaved ||
        quorvel::test_support::FileExists(ours_file + ".part")) {
      std::fprintf(stderr, "bench_download: the download did not complete: %s\n",
                   ended ? quorvel::OutcomeLine(*download.Outcome()).c_str() : "still running");
      return 1;
    }
    const double engine = bare.Download(url, 120000);
    double wall = 0, transfer = 0;
    if (engine < 0 || !quorvel::bench::RunCurl(url, curl_file, wall, transfer)) {
      std::fprintf(stderr, "bench_download: %s failed\n", engine < 0 ? "the bare engine's download" : "curl");
      return 1;
    }
    if (run < 0) continue;
    ours_ms.push_back(ours);
    bare_ms.push_back(engine);
    curl_wall_ms.push_back(wall);
    curl_transfer_ms.push_back(transfer);
    early = sampler.early;
    late = sampler.late;
  }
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
  std::printf("  resident memory, program:         %6.1f MiB at 50 MB, %6.1f MiB at 200 MB\n", early.program,
              late.program);
  std::printf("  resident memory, network process: %6.1f MiB at 50 MB, %6.1f MiB at 200 MB\n", early.network,
              late.network);
  // The rows of the common table. Lower is better.
  std::printf("%-44s %10.1f ms %10.1f ms %8.2f  (target <= 1.50)\n", "download, 200 MB from nginx (vs curl)",
              ours, curl_wall, ours / curl_wall);
  std::printf("%-44s %10.1f ms %10.1f ms %8.2f  (target <= 1.10)\n", "download, 200 MB (vs the bare engine)",
              ours, engine, ours / engine);
  std::printf("%-44s %9.1f MiB %9.1f MiB %8.2f  (target <= 1.10)\n",
              "memory at 200 MB of a download (vs 50 MB)", late.program, early.program,
              late.program / early.program);
  std::printf("%-44s %9.1f MiB %9.1f MiB %8.2f  (target <= 1.10)\n", "network process at 200 MB (vs 50 MB)",
              late.network, early.network, late.network / early.network);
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
