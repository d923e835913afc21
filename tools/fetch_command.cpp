// quorvel-sitelist fetch: runs the program's own list refresh against the publisher's server and
// tells what came of it, so that a publisher sees why the program would or would not take the list.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "core/common/errors.h"
#include "core/common/program_dir.h"
#include "core/refresh/list_refresh.h"
#include "core/refresh/publisher.h"
#include "tools/commands.h"
#include "tools/stored_list_listing.h"

namespace quorvel::sitelist {
namespace {

constexpr std::string_view kFetchUsage =
    "usage: quorvel-sitelist fetch [--host HOST] [--port PORT] [--dir DIR] [--json]\n";

// Exit codes of the command. kNotOnline is kept apart from kFailed so that a script can tell a
// refresh that ran but did not get a usable list from one that stopped with an Error.
constexpr int kOnline = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kNotOnline = 3;

// RunFetch fills in the target's host and port before it reads the arguments; a directory left
// empty means that --dir was not given.
struct FetchOptions {
  RefreshTarget target;
  bool json = false;
};

int FetchUsageError(std::string_view problem) {
  std::cerr << "quorvel-sitelist fetch: " << problem << '\n' << kFetchUsage;
  return kUsage;
}

// Takes decimal digits only, and the whole text must be used up: "80x" stops at the x and is
// refused, as are "", "+80" and "-1". The value is read into a wider type first, so 65536 is seen
// as too large and not wrapped to 0 by the final cast.
std::optional<std::uint16_t> PortNumber(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// The directory as the refresh takes it: absolute, ending with "/".
std::string DirectoryArgument(std::string_view text) {
  // A relative path is resolved against the current directory without checking that it exists: in
  // /srv, "lists" becomes "/srv/lists/". The slash is added only when missing, so "/srv/lists/"
  // stays as it is.
  std::string directory = std::filesystem::absolute(std::filesystem::path(text)).string();
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

// The keys and their types are spelled out in the --help text of RunFetch, so the two must change
// together. "status" is null when no status was read, and "file" is null whenever the refresh did
// not end online.
void PrintJson(const RefreshReport& report) {
  std::cout << "{\"online\":" << (report.online ? "true" : "false")
            << ",\"status\":" << (report.status ? std::to_string(*report.status) : "null")
            << ",\"outcome\":" << JsonString(OutcomeName(report.outcome)) << ",\"bytes\":" << report.bytes
            << ",\"file\":" << (report.online ? JsonString(report.file) : "null") << "}\n";
}

void PrintText(const RefreshTarget& target, const RefreshReport& report) {
  std::cout << "GET " << PageFolder(target.host, target.port) << kListFileName << '\n';
  std::cout << "status line: "
            << (report.status ? '"' + report.status_line + '"' : "none (no response head was read)") << '\n';
  std::cout << "outcome: " << OutcomeName(report.outcome) << " (" << report.reason << ")\n";
  if (!report.framing.empty()) std::cout << "framing: " << report.framing << '\n';
  std::cout << "bytes stored: " << report.bytes;
  // The two counts differ when body bytes arrived but were not kept: 512 received and 0 stored
  // prints "bytes stored: 0 (512 body bytes received and thrown away)".
  if (report.body_bytes != report.bytes) {
    std::cout << " (" << report.body_bytes << " body bytes received and thrown away)";
  }
  std::cout << '\n';
  std::cout << "online: " << (report.online ? "true" : "false") << '\n';
  // The stored file is read back only when the refresh ended online; otherwise the report names no
  // file to list.
  if (report.online) {
    std::cout << "file: " << report.file << '\n';
    PrintStoredList(report.file, std::cout);
  } else {
    std::cout << "file: none; the program would write its built-in list instead\n";
  }
}

}  // namespace

// The publisher's own host and port are set first and the options overwrite them, so a plain
// "fetch" asks the real server. When an option is repeated, the last value wins.
int RunFetch(std::span<const std::string_view> args) {
  FetchOptions options;
  options.target.host = PublisherHost();
  options.target.port = PublisherPort();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool takes_value = arg == "--host" || arg == "--port" || arg == "--dir";
    // Must come before the branches below: each of them reads args[++i], which would run past the
    // end if the option were the last argument.
    if (takes_value && i + 1 == args.size()) return FetchUsageError(std::string(arg) + " needs a value");
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--host") {
      options.target.host = args[++i];
      if (options.target.host.empty()) return FetchUsageError("--host needs a host name");
    } else if (arg == "--port") {
      const std::optional<std::uint16_t> port = PortNumber(args[++i]);
      if (!port) return FetchUsageError("--port needs a number from 1 to 65535");
      options.target.port = *port;
    } else if (arg == "--dir") {
      options.target.directory = DirectoryArgument(args[++i]);
    } else if (arg == "--help" || arg == "-h") {
      std::cout
          << kFetchUsage
          << "Fetches the list the way the program does at every start and tells what came of it:\n"
             "the status line, whether the answer was accepted or refused and why, the framing of\n"
             "the body, the bytes stored and whether the program would be online; then what the\n"
             "program reads from the stored list. The list is stored in DIR (default: the current\n"
             "directory) under the program's list file name.\n"
             "--json prints {\"online\":B,\"status\":I|null,\"outcome\":S,\"bytes\":N,\"file\":S|null}.\n"
             "Exit status: 0 when online, 3 when not, 1 when the list file cannot be created,\n"
             "2 on wrong usage.\n";
      // Here kOnline only serves as exit code 0; nothing has been fetched.
      return kOnline;
    } else {
      return FetchUsageError("unknown argument '" + std::string(arg) + "'");
    }
  }
  // DirectoryArgument never returns an empty string, so an empty directory can only mean that no
  // --dir was given.
  if (options.target.directory.empty()) options.target.directory = DirectoryArgument(".");

  RefreshReport report;
  try {
    // A refused or failed answer comes back inside the report and leads to exit code 3; only an
    // Error thrown here leads to 1.
    report = RefreshList(options.target, kListFileName);
  } catch (const Error& error) {
    std::cerr << "quorvel-sitelist: " << error.what() << '\n';
    return kFailed;
  }
  if (options.json) {
    PrintJson(report);
  } else {
    PrintText(options.target, report);
  }
  // The exit code follows the refresh alone, in both output forms; trouble while listing the
  // stored file does not change it.
  return report.online ? kOnline : kNotOnline;
}

}  // namespace quorvel::sitelist
