// Time from process start to the window mapped on the X display, and the main process's peak
// resident memory, for the program against a bare window with an eagerly created web view.
// Runs the two in turn several times and prints medians and ratios. Needs an X display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double map_ms = -1;
  long mapped_kib = -1;  // peak resident memory when the window appeared
  long peak_kib = -1;    // the same once the window has settled (the program starts its engine then)
};

long PeakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Starts the program and waits for its first top-level window to be mapped.
Run Measure(Display* display, const std::string& program, int settle_ms, bool offline) {
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, True);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setenv("NO_AT_BRIDGE", "1", 1);
    // Offline means no network at all: a network namespace of its own with nothing in it, so the
    // publisher's name fails at once and no query leaves the machine.
    if (offline && unshare(CLONE_NEWNET) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Run run;
  const auto limit = start + std::chrono::seconds(30);
  while (run.map_ms < 0 && Clock::now() < limit) {
    if (XPending(display) == 0) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 50);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && !event.xmap.override_redirect) {
      run.map_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      run.mapped_kib = PeakResidentKib(child);
    }
  }
  XSelectInput(display, root, NoEventMask);
  // Give the window time to finish what it does once it is up (the program starts its engine then).
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  run.peak_kib = PeakResidentKib(child);
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void Compare(Display* display, const char* scenario, const std::string& program, int runs, bool offline) {
  std::vector<double> ours_ms, floor_ms, time_ratio;
  std::vector<double> ours_mapped, floor_mapped, mapped_ratio, ours_mib, floor_mib, memory_ratio;
  Measure(display, program, 500, offline);  // warm-up: caches, fonts
  Measure(display, MINIMAL_PATH, 500, offline);
  for (int i = 0; i < runs; ++i) {
    const Run ours = Measure(display, program, 2000, offline);
    const Run floor = Measure(display, MINIMAL_PATH, 2000, offline);
    if (ours.map_ms < 0 || floor.map_ms < 0) {
      std::printf("%s: a window did not appear\n", scenario);
      continue;
    }
    ours_ms.push_back(ours.map_ms);
    floor_ms.push_back(floor.map_ms);
    ours_mapped.push_back(ours.mapped_kib / 1024.0);
    floor_mapped.push_back(floor.mapped_kib / 1024.0);
    mapped_ratio.push_back(static_cast<double>(ours.mapped_kib) / static_cast<double>(floor.mapped_kib));
    ours_mib.push_back(ours.peak_kib / 1024.0);
    floor_mib.push_back(floor.peak_kib / 1024.0);
    time_ratio.push_back(ours.map_ms / floor.map_ms);
    memory_ratio.push_back(static_cast<double>(ours.peak_kib) / static_cast<double>(floor.peak_kib));
  }
  std::printf("%-44s %10.1f ms %10.1f ms %8.2f  (target <= 0.70)\n",
              (std::string("start-up to window, ") + scenario).c_str(), Median(ours_ms), Median(floor_ms),
              Median(time_ratio));
  std::printf("%-44s %9.1f MiB %9.1f MiB %8.2f  (target <= 1.00)\n",
              (std::string("memory on screen, ") + scenario).c_str(), Median(ours_mapped),
              Median(floor_mapped), Median(mapped_ratio));
  std::printf("%-44s %9.1f MiB %9.1f MiB %8.2f  (no target: both hold an engine)\n",
              (std::string("memory after 2 s, ") + scenario).c_str(), Median(ours_mib), Median(floor_mib),
              Median(memory_ratio));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "bench_startup: needs an X display (run it under xvfb-run)\n");
    return 1;
  }
  std::printf("%-44s %13s %13s %8s\n", "figure (median)", "program", "bare webview", "ratio");
  Compare(display, "offline", APP_PATH, runs, true);
  Compare(display, "publisher refusing", APP_LOOPBACK_PATH, runs, false);
  // The publisher as the loopback build of the program sees it: on the port built into that build
  // (QUORVEL_TEST_PUBLISHER_PORT), so it cannot take a free one. The same list for every start. When
  // another program holds the port, the figure would be of that program's answers: it is left out.
  const std::string list = ";list\r\nsite=site.example=0=0\r\nother=other.example=1=0";
  using quorvel::test_support::ServerStep;
  std::optional<quorvel::test_support::LoopbackHttpServer> publisher;
  try {
    publisher.emplace(
        quorvel::test_support::ServerScript{ServerStep::Send(quorvel::test_support::OkWithLength(list)),
                                            ServerStep::Close()},
        LOOPBACK_PORT);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_startup: publisher on loopback left out: %s\n", error.what());
  }
  if (publisher) Compare(display, "publisher on loopback", APP_LOOPBACK_PATH, runs, false);
  XCloseDisplay(display);
  return 0;
}
