// The connection step: a failure that the system reports ends the refresh at once, and only a server
// that never answers the attempt makes it wait, for the connect limit. Either way no list is left, not
// even one from an earlier start.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <string>

#include "core/common/program_dir.h"
#include "core/refresh/list_refresh.h"
#include "tests/core/refresh/list_name.h"
#include "tests/support/child_process.h"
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

}  // namespace
}  // namespace quorvel
