// The connection step: a failure that the system reports ends the refresh at once, and only a server
// that never answers the attempt, or a name server that never answers, makes it wait, for the connect
// limit. Either way no list is left, not even one from an earlier start.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "core/common/program_dir.h"
#include "core/refresh/list_refresh.h"
#include "core/refresh/tcp_connection.h"
#include "tests/core/refresh/list_name.h"
#include "tests/support/child_process.h"
#include "tests/support/own_network.h"
#include "tests/support/refresh_waits.h"
#include "tests/support/refusing_port.h"
#include "tests/support/silent_port.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using test_support::FileExists;
using test_support::TempDirectory;
using test_support::Waits;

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
  const test_support::SilentPort listener;
  ASSERT_TRUE(listener.full()) << "the listener's queue could not be filled";

  const RefreshReport report =
      RefreshList({"127.0.0.1", listener.port(), directory.path(), Waits({.connect = 300})}, kListFileName);

  EXPECT_EQ(OutcomeName(report.outcome), "no connection");
  EXPECT_EQ(report.reason, "connection not established within 300 ms");
  EXPECT_FALSE(FileExists(directory.path() + kListName));
}

// ---- A name of the publisher's, in a network of the test's own with name look-ups of its own (a child
// process's mount namespace): it resolves to both loopbacks, or its name server never answers.

constexpr int kNoNetworkOfItsOwn = 77;
constexpr char kBothLoopbacks[] = "::1 publisher.test\n127.0.0.1 publisher.test\n";
constexpr char kNameServerOnLoopback[] = "nameserver 127.0.0.1\n";

// A socket of `family` on its loopback at `port` (0: a free one); listening or only bound. Returns the
// socket, its port in `port`.
int LoopbackSocket(int family, int type, std::uint16_t& port, bool listening) {
  const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
  sockaddr_storage address{};
  socklen_t length = 0;
  if (family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
    v6->sin6_port = htons(port);
    length = sizeof *v6;
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    v4->sin_port = htons(port);
    length = sizeof *v4;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) return -1;
  if (listening && ::listen(fd, 8) != 0) return -1;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                  : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  return fd;
}

// Whichever of its addresses the server listens on, the connection is made: the other one refuses.
TEST(RefreshConnectTest, EveryAddressOfTheNameIsTried) {
  const struct {
    const char* listening;
    int family;
  } cases[] = {{"::1", AF_INET6}, {"127.0.0.1", AF_INET}};
  for (const auto& c : cases) {
    const test_support::ChildResult child = test_support::RunInChild([&](std::string& message) {
      if (!test_support::UseOwnNetwork(kBothLoopbacks, kNameServerOnLoopback, message))
        return kNoNetworkOfItsOwn;
      std::uint16_t port = 0;
      const int listener = LoopbackSocket(c.family, SOCK_STREAM, port, true);
      const int refusing =
          LoopbackSocket(c.family == AF_INET6 ? AF_INET : AF_INET6, SOCK_STREAM, port, false);
      if (listener < 0 || refusing < 0) return 3;
      const ConnectResult result = ConnectTcp("publisher.test", port, std::chrono::milliseconds(3000));
      message = result.detail;
      return result.connection ? 0 : 1;
    });
    if (child.exit_code == kNoNetworkOfItsOwn) GTEST_SKIP() << child.message;
    EXPECT_EQ(child.exit_code, 0) << "listening on " << c.listening << ": " << child.message;
  }
}

// The name's first address takes the attempt and never answers: the next one is tried beside it a
// quarter of a second later, not once the whole budget is spent on the first.
TEST(RefreshConnectTest, AnAddressThatNeverAnswersDoesNotHoldUpTheNext) {
  constexpr int kNotFirst = 78;
  const test_support::ChildResult child = test_support::RunInChild([&](std::string& message) {
    if (!test_support::UseOwnNetwork(kBothLoopbacks, kNameServerOnLoopback, message))
      return kNoNetworkOfItsOwn;
    addrinfo* found = nullptr;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    if (::getaddrinfo("publisher.test", nullptr, &hints, &found) != 0) return 3;
    const bool ipv6_first = found->ai_family == AF_INET6;
    ::freeaddrinfo(found);
    if (!ipv6_first) {
      message = "the system prefers 127.0.0.1 to ::1";
      return kNotFirst;
    }
    const test_support::SilentPort silent(AF_INET6, 0);
    std::uint16_t port = silent.port();
    if (!silent.full() || LoopbackSocket(AF_INET, SOCK_STREAM, port, true) < 0) return 4;
    const auto start = std::chrono::steady_clock::now();
    const ConnectResult result = ConnectTcp("publisher.test", port, std::chrono::milliseconds(3000));
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    message =
        (result.connection ? "connected" : result.detail) + " after " + std::to_string(took.count()) + " ms";
    return result.connection && took < std::chrono::milliseconds(1500) ? 0 : 1;
  });
  if (child.exit_code == kNoNetworkOfItsOwn || child.exit_code == kNotFirst) GTEST_SKIP() << child.message;
  EXPECT_EQ(child.exit_code, 0) << child.message;
}

// A name server that takes the question and never answers: the resolver would wait out its own
// retries, several times the budget; the refresh gives up on the name within its connect limit.
TEST(RefreshConnectTest, ANameServerThatNeverAnswersEndsAtTheLimit) {
  TempDirectory directory;
  const test_support::ChildResult child = test_support::RunInChild([&](std::string& message) {
    if (!test_support::UseOwnNetwork("127.0.0.1 localhost\n", kNameServerOnLoopback, message))
      return kNoNetworkOfItsOwn;
    std::uint16_t port = 53;
    if (LoopbackSocket(AF_INET, SOCK_DGRAM, port, false) < 0) return 3;
    const auto start = std::chrono::steady_clock::now();
    const RefreshReport report =
        RefreshList({"publisher.test", 80, directory.path(), Waits({.connect = 1000})}, kListFileName);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    message = std::string(OutcomeName(report.outcome)) + "|" + report.reason;
    return took < std::chrono::milliseconds(1800) ? 0 : 1;
  });
  if (child.exit_code == kNoNetworkOfItsOwn) GTEST_SKIP() << child.message;
  EXPECT_EQ(child.exit_code, 0) << "the refresh took past its limit: " << child.message;
  EXPECT_EQ(child.message,
            "no connection|the name publisher.test does not resolve: no answer within 1000 ms");
  EXPECT_FALSE(FileExists(directory.path() + kListName));
}

}  // namespace
}  // namespace quorvel
