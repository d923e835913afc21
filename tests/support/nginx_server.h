#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tests/support/temp_directory.h"

namespace quorvel::test_support {

inline constexpr const char* kNginxPath = "/usr/sbin/nginx";

bool NginxInstalled();

// Debian's nginx serving the files under `root` on a free port of 127.0.0.1, in the foreground, with
// its configuration, logs, pid file and temporary paths in a directory of its own. Stopped when the
// object goes.
class NginxServer {
 public:
  // `server_directives` go into the server block as they are (e.g. "default_type application/zip;"),
  // with PORT in them standing for its port (e.g. "listen [::1]:PORT;"), `listen_options` after the
  // address it listens on (e.g. "ssl").
  explicit NginxServer(const std::string& root, std::string server_directives = {},
                       std::string listen_options = {});
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // False, with error() saying why, when it did not come up.
  bool running() const { return port_ != 0; }
  const std::string& error() const { return error_; }
  std::uint16_t port() const { return port_; }
  // The access log so far: one line for each request nginx answered.
  std::string AccessLog() const;

 private:
  bool StartOn(const std::string& root, std::uint16_t port);
  void Stop();

  std::string server_directives_;
  std::string listen_options_;
  TempDirectory prefix_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string error_;
};

}  // namespace quorvel::test_support
