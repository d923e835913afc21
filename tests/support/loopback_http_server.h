#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/server_script.h"

namespace quorvel::test_support {

// An HTTP server on 127.0.0.1 that plays exactly the bytes of a script, so a test decides every byte,
// pause and close the client sees. Each connection is served on a thread of its own: it reads the
// request head, plays its script, and when the script does not close, goes on reading until the client
// closes or the server finishes. Every connection's received bytes and every request target are
// recorded, so a test sees exactly what went out and how often.
//
// The port is a free one unless a test names one: the GUI tests' build of the program has its
// publisher's port built in, so their stand-in publisher must listen on exactly that port.
class LoopbackHttpServer {
 public:
  // Which script a connection plays, by the target of its request ("/sf_html/Website_sffb.txt").
  using Routes = std::map<std::string, ServerScript, std::less<>>;
  // The script for a request, made from its head (its Range, its cookies...) as it arrives; called on
  // the connection's thread, one connection after the other or at once.
  using Responder = std::function<ServerScript(const std::string& request_head)>;

  // Every connection plays `script`, whatever it asks for.
  explicit LoopbackHttpServer(ServerScript script, std::uint16_t port = 0);
  // Each connection plays the script of its request target; any other target gets a 404.
  explicit LoopbackHttpServer(Routes routes, std::uint16_t port = 0);
  // Each connection plays what `responder` makes of its request.
  explicit LoopbackHttpServer(Responder responder, std::uint16_t port = 0);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(std::string_view path) const;

  // The request targets received so far, in the order their heads arrived.
  std::vector<std::string> RequestedPaths() const;

  // Stops serving once every connection made so far has been read to its end (or the client has
  // gone), and returns the bytes received on each connection, in the order they were accepted.
  std::vector<std::string> Finish();

 private:
  struct Connection;

  void Listen(std::uint16_t port);
  void Accept();
  void Serve(Connection& connection);
  const ServerScript& ScriptFor(std::string_view target) const;
  void Play(const ServerScript& script, int fd, std::string& received);
  bool ReadRequestHead(int fd, std::string& received);
  void ReadToEnd(int fd, std::string& received);
  void SendForever(int fd, std::string_view bytes, std::string& received);

  Routes routes_;
  Responder responder_;
  bool single_script_ = false;
  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<std::string> targets_;
  std::thread acceptor_;
  bool finished_ = false;
};

}  // namespace quorvel::test_support
