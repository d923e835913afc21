// quorvel-sitelist: the list publisher's companion. It shows how the program reads a list
// file and whether the publisher's server answers the way the program needs.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/commands.h"

namespace {

constexpr std::string_view kUsage =
    "usage: quorvel-sitelist check [--json] FILE\n"
    "       quorvel-sitelist fetch [--host HOST] [--port PORT] [--dir DIR] [--json]\n"
    "       quorvel-sitelist builtin\n"
    "       quorvel-sitelist --help\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string_view command = args.front();
  const std::span<const std::string_view> rest(args.data() + 1, args.size() - 1);
  if (command == "check") return quorvel::sitelist::RunCheck(rest);
  if (command == "fetch") return quorvel::sitelist::RunFetch(rest);
  if (command == "builtin") return quorvel::sitelist::RunBuiltin(rest);
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  std::cerr << "quorvel-sitelist: unknown command '" << command << "'\n" << kUsage;
  return 2;
}
