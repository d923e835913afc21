#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvel::test_support {

// One thing the scripted server does after it has read the request head.
struct ServerStep {
  enum class Kind { kSend, kPause, kClose, kReset, kRun, kRepeat };
  Kind kind;
  std::string bytes;
  std::chrono::milliseconds pause{0};
  std::function<void()> action;

  static ServerStep Send(std::string bytes) { return {Kind::kSend, std::move(bytes), {}, {}}; }
  static ServerStep Pause(std::chrono::milliseconds pause) { return {Kind::kPause, {}, pause, {}}; }
  // An orderly close (FIN).
  static ServerStep Close() { return {Kind::kClose, {}, {}, {}}; }
  // An abortive close (RST).
  static ServerStep Reset() { return {Kind::kReset, {}, {}, {}}; }
  // Runs `action` on the server's thread at this point of the answer.
  static ServerStep Run(std::function<void()> action) { return {Kind::kRun, {}, {}, std::move(action)}; }
  // Sends `bytes` over and over, as fast as the client takes them, until it closes the connection:
  // an answer without end. Nothing after it is played.
  static ServerStep Repeat(std::string bytes) { return {Kind::kRepeat, std::move(bytes), {}, {}}; }
};
using ServerScript = std::vector<ServerStep>;

// An HTTP server on 127.0.0.1 (an ephemeral port) that plays exactly the bytes of a script, so a test
// decides every byte, pause and close the client sees. The first connection reads the request head, then
// plays the script; when the script does not close, the server goes on reading until the client closes.
// Every connection's received bytes are recorded, so a test sees exactly what went out and how often.
class ScriptedHttpServer {
 public:
  explicit ScriptedHttpServer(ServerScript script);
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  std::uint16_t port() const { return port_; }

  // Stops serving once every connection made so far has been read to its end, and returns the bytes
  // received on each connection, in the order they were accepted.
  std::vector<std::string> Finish();

 private:
  void Serve();
  void Play(int fd, std::string& received);
  // Records what `fd` receives until the peer closes or the server is told to finish.
  void ReadToEnd(int fd, std::string& received);
  bool ReadRequestHead(int fd, std::string& received);
  void SendForever(int fd, std::string_view bytes, std::string& received);

  ServerScript script_;
  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> connections_;
  std::thread thread_;
  bool finished_ = false;
};

// "HTTP/1.1 200 OK\r\nContent-Length: N\r\n\r\n" + body, the commonest answer.
std::string OkWithLength(const std::string& body);

}  // namespace quorvel::test_support
