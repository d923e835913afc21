/*
 * Lets the page tests see what the program shows and what its page processes do. Windows are found
 * among wx's own by name or child type, and processes are judged from their stat line in /proc.
 * Both readers of that line cut it after the last ')', because the process name in front may hold
 * spaces and brackets of its own.
 */
#include "page_helpers.h"

#include <webkit2/webkit2.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "pane_window.h"
#include "tests/support/web_process.h"

namespace quorvel::testing {
namespace {

// utime + stime in clock ticks, or -1 when the process is gone.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  // The text after the name begins with field 3, the state, so the count starts there.
  for (int index = 3; rest >> field; ++index) {
    if (index == 14) utime = std::stol(field);
    if (index == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

}  // namespace

WebKitWebView* PaneView(PaneWindow& window) { return WEBKIT_WEB_VIEW(window.View().GetNativeBackend()); }

wxWindow* ShownScriptDialog() {
  wxWindow* found = nullptr;
  for (wxWindow* window : wxTopLevelWindows) {
    if (window->GetName() == "quorvel-script-dialog" && window->IsShown() && !window->IsBeingDeleted())
      found = window;
  }
  return found;
}

std::string DialogMessage(wxWindow* dialog) {
  for (wxWindow* child : dialog->GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) return ShownText(*text);
  }
  return {};
}

pid_t BusyPageProcess() {
  std::map<pid_t, long> before;
  for (const pid_t pid : test_support::EnginePageProcesses()) before[pid] = CpuTicks(pid);
  constexpr auto kLook = std::chrono::milliseconds(400);
  // This blocks the main loop too, so each call costs the caller 400 ms.
  std::this_thread::sleep_for(kLook);
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  for (const auto& [pid, ticks] : before) {
    const long now = CpuTicks(pid);
    // At 100 ticks a second the bound is 100 * 400 / 3 = 13333, so 14 ticks (14000) are busy and
    // 13 are not. A reading of -1 at either end rules the process out.
    if (ticks >= 0 && now >= 0 && (now - ticks) * 1000 > ticks_per_second * kLook.count() / 3) return pid;
  }
  return 0;
}

bool ProcessEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  return line.substr(line.rfind(')') + 2, 1) == "Z";
}

wxWindow* ShownStopBar(wxWindow& inside) {
  wxWindow* bar = wxWindow::FindWindowByName("quorvel-stop-bar", wxGetTopLevelParent(&inside));
  return bar && bar->IsShown() ? bar : nullptr;
}

}  // namespace quorvel::testing
