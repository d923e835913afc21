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

// A port that was free a moment ago; nginx binds it itself, and a lost race is retried.
std::uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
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

std::string Config(const std::string& prefix, const std::string& root, std::uint16_t port) {
  const std::string p = prefix;
  return "daemon off;\n"
         "master_process off;\n"
         "worker_processes 1;\n"
         "pid " + p + "nginx.pid;\n"
         "error_log " + p + "error.log;\n"
         "events { worker_connections 64; }\n"
         "http {\n"
         "  access_log " + p + "access.log;\n"
         "  client_body_temp_path " + p + "client_body;\n"
         "  proxy_temp_path " + p + "proxy;\n"
         "  fastcgi_temp_path " + p + "fastcgi;\n"
         "  uwsgi_temp_path " + p + "uwsgi;\n"
         "  scgi_temp_path " + p + "scgi;\n"
         "  default_type text/plain;\n"
         "  sendfile on;\n"
         "  server {\n"
         "    listen 127.0.0.1:" + std::to_string(port) + ";\n"
         "    root " + root + ";\n"
         "  }\n"
         "}\n";
}

}  // namespace

bool NginxInstalled() { return ::access(kNginxPath, X_OK) == 0; }

NginxServer::NginxServer(const std::string& root) {
  for (int attempt = 0; attempt < 5 && !running(); ++attempt) {
    const std::uint16_t port = FreeLoopbackPort();
    if (port != 0 && StartOn(root, port)) port_ = port;
  }
}

NginxServer::~NginxServer() { Stop(); }

bool NginxServer::StartOn(const std::string& root, std::uint16_t port) {
  const std::string config_path = prefix_.path() + "nginx.conf";
  WriteWholeFile(config_path, Config(prefix_.path(), root, port));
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
  for (int i = 0; i < 200; ++i) {
    if (Accepts(port)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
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
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace quorvel::test_support
