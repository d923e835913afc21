// quorvel-sitelist fetch, run as a publisher runs it, against a scripted server on loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/loopback_http_server.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_directory.h"
#include "tests/tools/run_sitelist.h"

namespace quorvel {
namespace {

using test_support::LoopbackHttpServer;
using test_support::OkWithLength;
using test_support::ProgramRun;
using test_support::ReadWholeFile;
using test_support::ServerScript;
using test_support::ServerStep;
using test_support::TempDirectory;

// One scripted answer of the server and what the command must make of it.
struct FetchCase {
  std::string name;
  ServerScript script;
  int exit_code;
  std::string json;  // "FILE" stands for the stored file's path
};

// googletest finds this overload by argument lookup and prints the case's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const FetchCase& c, std::ostream* out) { *out << c.name; }

class FetchJsonTest : public ::testing::TestWithParam<FetchCase> {};

// The exit code, the JSON and the stored file are checked together, so a report cannot claim a
// file that is not there.
TEST_P(FetchJsonTest, ReportsTheRefresh) {
  const FetchCase& c = GetParam();
  TempDirectory directory;
  LoopbackHttpServer server(c.script);

  const ProgramRun run = RunSitelist({"fetch", "--host", "127.0.0.1", "--port", std::to_string(server.port()),
                                      "--dir", directory.path(), "--json"});

  std::string json = c.json;
  const std::string path = directory.path() + "Website_sffb.txt";
  // The directory's name differs from run to run, so the path can be filled in only now. Cases
  // with "file":null have no such mark and stay as they are.
  if (const auto at = json.find("FILE"); at != std::string::npos) json.replace(at, 4, path);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_EQ(run.out, json + "\n");
  std::string stored;
  // The file must exist exactly when the exit code is 0; after a failed fetch nothing may be left
  // under its name, not even a part.
  EXPECT_EQ(ReadWholeFile(path, stored), c.exit_code == 0);
  EXPECT_EQ(server.Finish().size(), 1u);
}

// The first case counts 37 bytes: 35 of text and the CR LF. In cut_short 6 of 50 announced bytes
// arrive before the close, and bytes is still 0. In empty_list the 204 is accepted, yet with no
// bytes to store the result is offline and exit code 3. The names become part of the test names,
// so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fetch, FetchJsonTest,
    ::testing::Values(
        FetchCase{"online",
                  {ServerStep::Send(OkWithLength("Forum=http://forum.example.org/=1=0\r\n"))},
                  0,
                  R"({"online":true,"status":200,"outcome":"accepted","bytes":37,"file":"FILE"})"},
        FetchCase{"refused",
                  {ServerStep::Send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n<html>404")},
                  3,
                  R"({"online":false,"status":404,"outcome":"refused","bytes":0,"file":null})"},
        FetchCase{
            "cut_short",
            {ServerStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nForum="), ServerStep::Close()},
            3,
            R"({"online":false,"status":200,"outcome":"incomplete","bytes":0,"file":null})"},
        FetchCase{"empty_list",
                  {ServerStep::Send("HTTP/1.1 204 No Content\r\n\r\n")},
                  3,
                  R"({"online":false,"status":204,"outcome":"accepted","bytes":0,"file":null})"}),
    [](const auto& info) { return info.param.name; });

// Without an answer there is no status line, so status is null rather than a number; the exit code
// is 3, as for the other failed fetches.
TEST(FetchCommandTest, NoConnectionHasNoStatus) {
  TempDirectory directory;
  const test_support::RefusingPort refusing;

  const ProgramRun run = RunSitelist({"fetch", "--host", "127.0.0.1", "--port",
                                      std::to_string(refusing.port()), "--dir", directory.path(), "--json"});

  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.out, R"({"online":false,"status":null,"outcome":"no connection","bytes":0,"file":null})"
                     "\n");
}

TEST(FetchCommandTest, FileThatCannotBeCreatedIsAnErrorBeforeConnecting) {
  TempDirectory directory;
  // The server is ready to answer, so a connection made too early would succeed and be seen at the
  // end of the test.
  LoopbackHttpServer server({ServerStep::Send(OkWithLength("list"))});
  const std::string missing = directory.path() + "missing";

  const ProgramRun run = RunSitelist(
      {"fetch", "--host", "127.0.0.1", "--port", std::to_string(server.port()), "--dir", missing, "--json"});

  // A local file error gives 1, apart from the 3 of a fetch that failed, and no JSON at all.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  // This directory is passed without a final slash, and the message shows one put before the file
  // name; the other tests pass a path that already ends with one.
  EXPECT_EQ(run.err, "quorvel-sitelist: Cannot create file \"" + missing +
                         "/Website_sffb.txt\". No such file or directory\n");
  EXPECT_TRUE(server.Finish().empty());
}

// The text report must quote the status line and name the Location header as the reason; a
// redirection counts as refused and not as a step to a new address.
TEST(FetchCommandTest, TextReportTellsWhy) {
  TempDirectory directory;
  LoopbackHttpServer server(
      {ServerStep::Send("HTTP/1.1 301 Moved Permanently\r\nLocation: /elsewhere\r\n"
                        "Content-Length: 0\r\n\r\n")});

  const ProgramRun run = RunSitelist(
      {"fetch", "--host", "127.0.0.1", "--port", std::to_string(server.port()), "--dir", directory.path()});

  EXPECT_EQ(run.exit_code, 3);
  EXPECT_NE(run.out.find("status line: \"HTTP/1.1 301 Moved Permanently\"\n"), std::string::npos) << run.out;
  EXPECT_NE(
      run.out.find("outcome: refused (status 301 with a Location header: redirections are not followed)\n"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("online: false\n"), std::string::npos) << run.out;
}

TEST(FetchCommandTest, WrongUsage) {
  // Ports 0 and 65536 lie just outside the range 1 to 65535, and 80x has a valid number at its
  // start but must be refused as a whole. The rest lack a value, or give an unknown option or a
  // stray argument.
  const std::vector<std::vector<std::string>> wrong = {
      {"fetch", "--port", "0"}, {"fetch", "--port", "65536"}, {"fetch", "--port", "80x"}, {"fetch", "--port"},
      {"fetch", "--host"},      {"fetch", "--bogus"},         {"fetch", "extra"},
  };
  for (const auto& args : wrong) {
    const ProgramRun run = RunSitelist(args);
    // The last argument tells in a failure message which case it was.
    EXPECT_EQ(run.exit_code, 2) << args.back();
    EXPECT_NE(run.err.find("usage: quorvel-sitelist fetch"), std::string::npos) << args.back();
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace quorvel
