// The connection step: a failure that the system reports ends the refresh at once, and only a server
// that never answers the attempt makes it wait, for the connect limit. Either way no list is left, not
// even one from an earlier start.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/common/program_dir.h"
#include "core/refresh/list_refresh.h"
#include "tests/support/child_process.h"
#include "tests/support/refresh_waits.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using test_support::FileExists;
using test_support::TempDirectory;
using test_support::Waits;

const std::string kListName(kListFileName);

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A listener that never accepts, its queue filled first, so that a further connection attempt is
// neither accepted nor refused: the server's side simply stays silent.
class FullListener {
 public:
  FullListener() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < 64 && !full_; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      fillers_.push_back(fd);
      const sockaddr_in target = Loopback(port_);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) continue;
      pollfd entry{fd, POLLOUT, 0};
      full_ = ::poll(&entry, 1, 200) == 0;
    }
  }
  ~FullListener() {
    for (const int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  bool full() const { return full_; }
  std::uint16_t port() const { return port_; }

 private:
  int listener_;
  std::uint16_t port_ = 0;
  std::vector<int> fillers_;
  bool full_ = false;
};

// A refusal is taken at once: with a limit of a minute, taking the limit's path would show in the
// reason (and in the time the test takes).
TEST(RefreshConnectTest, RefusedConnectionEndsAtOnce) {
  TempDirectory directory;
  test_support::WriteWholeFile(directory.path() + kListName, "earlier list\r\n");
  const test_support::RefusingPort refusing;

  const RefreshReport report =
      RefreshList({"127.0.0.1", refusing.port(), directory.path(), Waits({.connect = 60000})}, kListFileName);

  EXPECT_EQ(OutcomeName(report.outcome), "no connection");
  EXPECT_EQ(report.reason, "connection refused");
  EXPECT_FALSE(report.online);
  EXPECT_FALSE(report.status.has_value());
  EXPECT_FALSE(FileExists(directory.path() + kListName));
}

// The publisher's own name, which never resolves. The child runs in a network of its own, so that the
// resolver's question cannot leave the machine; it fails there as fast as without a network.
TEST(RefreshConnectTest, UnresolvableNameEndsAtOnce) {
  TempDirectory directory;
  test_support::WriteWholeFile(directory.path() + kListName, "earlier list\r\n");

  const test_support::ChildResult child = test_support::RunInChild([&](std::string& message) {
    if (::unshare(CLONE_NEWNET) != 0) return 2;
    const RefreshReport report =
        RefreshList({"sf.quorvel.example", 80, directory.path(), Waits({.connect = 60000})}, kListFileName);
    message = std::string(OutcomeName(report.outcome)) + "|" + report.reason;
    return report.online ? 1 : 0;
  });

  ASSERT_EQ(child.exit_code, 0) << child.message;
  EXPECT_TRUE(child.message.starts_with("no connection|the name sf.quorvel.example does not resolve: "))
      << child.message;
  EXPECT_FALSE(FileExists(directory.path() + kListName));
}

TEST(RefreshConnectTest, SilentListenerEndsAtTheLimit) {
  TempDirectory directory;
  const FullListener listener;
  ASSERT_TRUE(listener.full()) << "the listener's queue could not be filled";

  const RefreshReport report =
      RefreshList({"127.0.0.1", listener.port(), directory.path(), Waits({.connect = 300})}, kListFileName);

  EXPECT_EQ(OutcomeName(report.outcome), "no connection");
  EXPECT_EQ(report.reason, "connection not established within 300 ms");
  EXPECT_FALSE(FileExists(directory.path() + kListName));
}

}  // namespace
}  // namespace quorvel
