#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/nginx_server.h"
#include "tests/support/temp_directory.h"

namespace quorvel::testing {

inline constexpr char kSelfSignedSiteTitle[] = "Behind the warning";

// An https site on loopback with a certificate made for this run by the test itself, for the names in
// `alt_names` (as openssl's subjectAltName takes them). `directives` go into nginx's server block, with
// PORT for its port.
class SelfSignedSite {
 public:
  explicit SelfSignedSite(const std::string& alt_names = "IP:127.0.0.1", const std::string& directives = {}) {
    ::mkdir((dir_.path() + "site").c_str(), 0700);
    dir_.Write("site/page.html", std::string("<html><head><title>") + kSelfSignedSiteTitle +
                                     "</title></head><body></body></html>");
    const std::string made =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=quorvel-test "
        "-addext subjectAltName=" +
        alt_names + " -keyout " + dir_.path() + "key.pem -out " + dir_.path() + "cert.pem 2>/dev/null";
    if (std::system(made.c_str()) != 0) return;
    nginx_ = std::make_unique<test_support::NginxServer>(dir_.path() + "site",
                                                         "ssl_certificate " + dir_.path() +
                                                             "cert.pem; ssl_certificate_key " + dir_.path() +
                                                             "key.pem; " + directives,
                                                         "ssl");
  }
  bool running() const { return nginx_ && nginx_->running(); }
  // The site's page at `host` (a name or an address in brackets that reaches the server).
  std::string Url(const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(nginx_->port()) + "/page.html";
  }
  int Requests() const {
    const std::string log = nginx_->AccessLog();
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
  }

 private:
  test_support::TempDirectory dir_;
  std::unique_ptr<test_support::NginxServer> nginx_;
};

}  // namespace quorvel::testing
