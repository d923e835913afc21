#include "tests/support/web_process.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

namespace quorvel::test_support {

std::vector<pid_t> EnginePageProcesses(pid_t ancestor) {
  if (ancestor == 0) ancestor = ::getpid();
  std::map<pid_t, std::pair<pid_t, std::string>> processes;  // pid: parent, name
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // gone since the listing
    // "pid (comm) state ppid ...": the name may hold blanks and parentheses, so read from the last ")".
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    processes[std::stoi(name)] = {parent, line.substr(open + 1, close - open - 1)};
  }
  std::vector<pid_t> found;
  for (const auto& [pid, info] : processes) {
    // The kernel keeps 15 bytes of the name.
    if (info.second != "WebKitWebProces") continue;
    for (pid_t up = info.first; up > 1 && processes.count(up); up = processes[up].first) {
      if (up == ancestor) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

}  // namespace quorvel::test_support
