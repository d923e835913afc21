// The loopback HTTP server for the shell tests that drive the real program:
//   serve_routes PORT TARGET=FILE...
// Each request target is answered with its file (a page when the name ends in .html, plain text
// otherwise) and every other target with a 404. Two answers stand for publishers gone wrong in place
// of a file: "@flood" sends list lines as fast as they are taken, without end, and "@drip" a byte
// every 1.5 s; both answer 200 with no length. "@slow:FILE" answers with FILE whole, with its length,
// in twenty pieces over three seconds: a slow publisher that does send its list. Two answers are files to
// download: "@attachment:FILE" sends FILE whole as an attachment of type application/octet-stream, and
// "@running" an attachment that announces a large length and sends a little every quarter second, a
// download that keeps running while a test looks at it. Once listening it writes "listening" on a line
// of its own, then the target of each request it answers as the request arrives, those without a route
// (answered 404) among them; it serves until killed.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/loopback_http_server.h"

namespace {

using quorvel::test_support::LoopbackHttpServer;
using quorvel::test_support::ServerScript;
using quorvel::test_support::ServerStep;

std::mutex output;

void Say(const std::string& line) {
  const std::lock_guard<std::mutex> lock(output);
  std::cout << line << std::endl;
}

constexpr char kHeadWithoutLength[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";

ServerScript Flood() {
  std::string lines;
  while (lines.size() < 32768) lines += "Site=site.example=0=0\r\n";
  return {ServerStep::Send(kHeadWithoutLength), ServerStep::Repeat(lines)};
}

// Ten minutes of drops, far longer than any test waits.
ServerScript Drip() {
  return quorvel::test_support::Then({ServerStep::Send(kHeadWithoutLength)},
                                     quorvel::test_support::Trickle(std::string(400, ';'), 1500));
}

ServerScript Slow(const std::string& body) {
  constexpr std::size_t kPieces = 20;
  ServerScript script{ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                       std::to_string(body.size()) + "\r\n\r\n")};
  const std::size_t piece = (body.size() + kPieces - 1) / kPieces;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    script.push_back(quorvel::test_support::Pause(150));
    script.push_back(ServerStep::Send(body.substr(at, piece)));
  }
  return script;
}

std::string AttachmentHead(std::size_t length) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment\r\n"
         "Content-Length: " +
         std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

// Ten minutes of a download, far longer than any test waits.
ServerScript Running() {
  ServerScript script{ServerStep::Send(AttachmentHead(std::size_t{100} << 20))};
  for (int i = 0; i < 2400; ++i) {
    script.push_back(ServerStep::Send(std::string(1024, 'x')));
    script.push_back(quorvel::test_support::Pause(250));
  }
  return script;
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
    if (path == "@flood" || path == "@drip" || path == "@running") {
      auto script = path == "@flood" ? Flood() : path == "@drip" ? Drip() : Running();
      script.insert(script.begin(), ServerStep::Run([target] { Say(target); }));
      routes.emplace(target, std::move(script));
      continue;
    }
    const bool slow = path.rfind("@slow:", 0) == 0;
    const bool attachment = path.rfind("@attachment:", 0) == 0;
    const std::string file_path = slow ? path.substr(6) : attachment ? path.substr(12) : path;
    std::ifstream file(file_path, std::ios::binary);
    if (!file) {
      std::cerr << "cannot read " << file_path << "\n";
      return 2;
    }
    std::ostringstream body;
    body << file.rdbuf();
    if (slow) {
      auto script = Slow(body.str());
      script.insert(script.begin(), ServerStep::Run([target] { Say(target); }));
      routes.emplace(target, std::move(script));
      continue;
    }
    if (attachment) {
      ServerScript script{ServerStep::Run([target] { Say(target); }),
                          ServerStep::Send(AttachmentHead(body.str().size()) + body.str()),
                          ServerStep::Close()};
      routes.emplace(target, std::move(script));
      continue;
    }
    const bool page = path.size() > 5 && path.compare(path.size() - 5, 5, ".html") == 0;
    auto script = quorvel::test_support::Page(page ? "text/html; charset=utf-8" : "text/plain", body.str());
    script.insert(script.begin(), ServerStep::Run([target] { Say(target); }));
    routes.emplace(target, std::move(script));
  }
  std::vector<std::string> known;
  for (const auto& route : routes) known.push_back(route.first);
  LoopbackHttpServer server(std::move(routes), static_cast<std::uint16_t>(std::atoi(argv[1])));
  Say("listening");
  // The targets without a route are told from the server's record of them.
  for (std::size_t told = 0;;) {
    const std::vector<std::string> targets = server.RequestedPaths();
    for (; told < targets.size(); ++told) {
      if (std::find(known.begin(), known.end(), targets[told]) == known.end()) Say(targets[told]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}
