/*
 * Runs a real nginx as a child process for as long as the object lives. The constructor picks a
 * port and hands it to StartOn, which writes the configuration, forks, and tries to connect until
 * nginx accepts or has exited. port_ is set only after such a success, and running() rests on it.
 * Stop ends and reaps the child, both after a start that timed out and from the destructor.
 */
#include "tests/support/nginx_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace quorvel::test_support {
namespace {

// A port that was free a moment ago: nginx binds it itself, so it cannot be handed a bound socket; a
// lost race with another program for the port is retried with another.
std::uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  // Port 0 lets the kernel choose, and getsockname tells which port it was. A failure returns 0,
  // which the constructor counts as a used-up attempt.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool Accepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The configuration, with every path nginx writes inside its own directory (PREFIX/).
std::string Config(const std::string& prefix, const std::string& root, std::uint16_t port,
                   const std::string& listen_options, const std::string& server_directives) {
  // With no daemon and no master process, nginx stays the very process that was forked, so pid_ is
  // enough to watch it and to stop it.
  std::string config = R"(daemon off;
master_process off;
worker_processes 1;
pid PREFIX/nginx.pid;
error_log PREFIX/error.log;
events { worker_connections 64; }
http {
  access_log PREFIX/access.log;
  client_body_temp_path PREFIX/client_body;
  proxy_temp_path PREFIX/proxy;
  fastcgi_temp_path PREFIX/fastcgi;
  uwsgi_temp_path PREFIX/uwsgi;
  scgi_temp_path PREFIX/scgi;
  default_type text/plain;
  sendfile on;
  server {
    listen 127.0.0.1:PORT LISTEN;
    root ROOT;
    DIRECTIVES
  }
}
)";
  const std::string directory = prefix.substr(0, prefix.size() - 1);  // without its final "/"
  for (std::size_t at; (at = config.find("PREFIX")) != std::string::npos;) config.replace(at, 6, directory);
  config.replace(config.find("LISTEN"), 6, listen_options);
  config.replace(config.find("ROOT"), 4, root);
  // The directives go in before PORT is replaced, so that a PORT inside them becomes the number
  // too.
  config.replace(config.find("DIRECTIVES"), 10, server_directives);
  for (std::size_t at; (at = config.find("PORT")) != std::string::npos;)
    config.replace(at, 4, std::to_string(port));
  return config;
}

}  // namespace

bool NginxInstalled() { return ::access(kNginxPath, X_OK) == 0; }

NginxServer::NginxServer(const std::string& root, std::string server_directives, std::string listen_options)
    : server_directives_(std::move(server_directives)), listen_options_(std::move(listen_options)) {
  for (int attempt = 0; attempt < 5 && !running(); ++attempt) {
    const std::uint16_t port = FreeLoopbackPort();
    // A failed attempt leaves its reason in error_, and a later success does not clear it, so
    // running() decides whether the server is up, not an empty error().
    if (port != 0 && StartOn(root, port)) port_ = port;
  }
}

NginxServer::~NginxServer() { Stop(); }

std::string NginxServer::AccessLog() const {
  std::string log;
  ReadWholeFile(prefix_.path() + "access.log", log);
  return log;
}

bool NginxServer::StartOn(const std::string& root, std::uint16_t port) {
  const std::string config_path = prefix_.path() + "nginx.conf";
  WriteWholeFile(config_path, Config(prefix_.path(), root, port, listen_options_, server_directives_));
  const std::string error_log = prefix_.path() + "error.log";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execl(kNginxPath, kNginxPath, "-p", prefix_.path().c_str(), "-e", error_log.c_str(), "-c",
            config_path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid_ < 0) {
    error_ = "fork failed";
    return false;
  }
  // 200 tries, 25 ms apart, give nginx about 5 s to start listening.
  for (int i = 0; i < 200; ++i) {
    if (Accepts(port)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is reaped and its number may go to another process, so -1 keeps Stop from
      // signalling it.
      pid_ = -1;
      ReadWholeFile(error_log, error_);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  error_ = "nginx did not start listening";
  Stop();
  return false;
}

void NginxServer::Stop() {
  // Also guards kill, for which a pid of -1 means every process the caller may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // nginx ends within moments of SIGTERM; one that has not after 5 s is killed, so no test waits on it.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 200 && (ended = ::waitpid(pid_, &status, WNOHANG)) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // 0 means the child was still running at the last look; its pid or an error means there is
  // nothing left to kill.
  if (ended == 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

}  // namespace quorvel::test_support
