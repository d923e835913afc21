#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::test_support {

// One thing a test server does after it has read the request head.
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

// Short names for tables of scripts.
inline ServerStep Send(std::string bytes) { return ServerStep::Send(std::move(bytes)); }
inline ServerStep Pause(int milliseconds) {
  return ServerStep::Pause(std::chrono::milliseconds(milliseconds));
}
inline ServerStep Close() { return ServerStep::Close(); }

// Each byte of `bytes` sent alone, with a pause after it: a server that trickles.
inline ServerScript Trickle(std::string_view bytes, int pause_milliseconds) {
  ServerScript script;
  for (const char byte : bytes) {
    script.push_back(Send(std::string(1, byte)));
    script.push_back(Pause(pause_milliseconds));
  }
  return script;
}

// `first`, then `second`.
inline ServerScript Then(ServerScript first, const ServerScript& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// "HTTP/1.1 200 OK" with the given Transfer-Encoding and nothing else: the head of a chunked body.
inline std::string ChunkedHead(std::string_view coding = "chunked") {
  return "HTTP/1.1 200 OK\r\nTransfer-Encoding: " + std::string(coding) + "\r\n\r\n";
}

// "HTTP/1.1 200 OK", the type when one is given, "Content-Length: N", then the body: the commonest answer.
std::string OkWithLength(const std::string& body, std::string_view content_type = {});

// A page as a browser test wants it: 200 with its type and length, never cached, and the connection
// closed after it.
ServerScript Page(std::string_view content_type, const std::string& body);

// A page whose title and only text are `title`, for tests that know a page by its title.
ServerScript TitledPage(const std::string& title);

}  // namespace quorvel::test_support
