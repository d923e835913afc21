// A real peer: Debian's nginx on loopback serves the publisher's folder, and the stored list is the
// served file byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/common/program_dir.h"
#include "core/refresh/list_refresh.h"
#include "tests/core/refresh/list_name.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using test_support::FileExists;
using test_support::NginxServer;
using test_support::ReadWholeFile;
using test_support::TempDirectory;

// Every byte value, GBK text and CRLF lines, over several blocks of the body.
std::string ServedList() {
  std::string list = ";\xC1\xD0\xB1\xED\r\n\xCB\xBD\xB7\xFE=http://example.org/=0=1\r\n";
  // 7 shares no factor with 256, so each run of 256 steps yields every byte value once: 0, 7, 14,
  // up to 252 at i = 36, then 259 % 256 = 3. The loop stops on the total size, so the text above
  // counts towards the 100000 bytes.
  for (int i = 0; list.size() < 100000; ++i) list.push_back(static_cast<char>(i * 7 % 256));
  return list;
}

// nginx serves site_ and the refresh stores into program_, so the comparison is never between a
// file and itself.
class RefreshFromNginxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::NginxInstalled()) GTEST_SKIP() << test_support::kNginxPath << " is not installed";
    // The refresh asks for a path under /sf_html/, so this folder has to exist below the served
    // root before a list can be put there.
    ASSERT_EQ(::mkdir((site_.path() + "sf_html").c_str(), 0755), 0);
    ::chmod(site_.path().c_str(), 0755);
  }

  TempDirectory site_;
  TempDirectory program_;
};

TEST_F(RefreshFromNginxTest, StoresTheServedFileByteForByte) {
  const std::string served = ServedList();
  test_support::WriteWholeFile(site_.path() + "sf_html/" + kListName, served);
  NginxServer nginx(site_.path());
  ASSERT_TRUE(nginx.running()) << nginx.error();

  const RefreshReport report = RefreshList({"127.0.0.1", nginx.port(), program_.path()}, kListFileName);

  EXPECT_TRUE(report.online) << report.reason;
  EXPECT_EQ(report.status, 200);
  EXPECT_EQ(report.framing, "content-length");
  EXPECT_EQ(report.bytes, served.size());
  std::string stored;
  ASSERT_TRUE(ReadWholeFile(program_.path() + kListName, stored));
  // Compared as a bool so that a mismatch prints two sizes instead of 100000 bytes of binary.
  EXPECT_TRUE(stored == served) << "stored " << stored.size() << " bytes of " << served.size();
}

TEST_F(RefreshFromNginxTest, MissingListIsRefused) {
  // The folder exists but no list was written into it, hence the 404.
  NginxServer nginx(site_.path());
  ASSERT_TRUE(nginx.running()) << nginx.error();

  const RefreshReport report = RefreshList({"127.0.0.1", nginx.port(), program_.path()}, kListFileName);

  EXPECT_EQ(OutcomeName(report.outcome), "refused");
  EXPECT_EQ(report.status, 404);
  EXPECT_GT(report.body_bytes, 0u) << "nginx's error page is read and thrown away";
  EXPECT_FALSE(report.online);
  EXPECT_FALSE(FileExists(program_.path() + kListName));
}

}  // namespace
}  // namespace quorvel
