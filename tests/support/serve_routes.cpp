// The loopback HTTP server for the shell tests that drive the real program:
//   serve_routes PORT TARGET=FILE...
// Each request target is answered with its file (a page when the name ends in .html, plain text
// otherwise) and every other target with a 404. Once listening it writes "listening" on a line of its
// own, then the target of each request it answers as the request arrives; it serves until killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "tests/support/loopback_http_server.h"

namespace {

using quorvel::test_support::LoopbackHttpServer;
using quorvel::test_support::ServerStep;

std::mutex output;

void Say(const std::string& line) {
  const std::lock_guard<std::mutex> lock(output);
  std::cout << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: serve_routes PORT TARGET=FILE...\n";
    return 2;
  }
  LoopbackHttpServer::Routes routes;
  for (int i = 2; i < argc; ++i) {
    const std::string route = argv[i];
    const auto equals = route.find('=');
    if (equals == std::string::npos) {
      std::cerr << "not TARGET=FILE: " << route << "\n";
      return 2;
    }
    const std::string target = route.substr(0, equals), path = route.substr(equals + 1);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::cerr << "cannot read " << path << "\n";
      return 2;
    }
    std::ostringstream body;
    body << file.rdbuf();
    const bool page = path.size() > 5 && path.compare(path.size() - 5, 5, ".html") == 0;
    auto script = quorvel::test_support::Page(page ? "text/html; charset=utf-8" : "text/plain", body.str());
    script.insert(script.begin(), ServerStep::Run([target] { Say(target); }));
    routes.emplace(target, std::move(script));
  }
  LoopbackHttpServer server(std::move(routes), static_cast<std::uint16_t>(std::atoi(argv[1])));
  Say("listening");
  for (;;) pause();
}
