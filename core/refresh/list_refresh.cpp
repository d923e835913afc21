#include "core/refresh/list_refresh.h"

#include <unistd.h>

#include "core/refresh/exclusive_list_file.h"
#include "core/refresh/http_request.h"
#include "core/refresh/list_exchange.h"
#include "core/refresh/tcp_connection.h"

namespace quorvel {

// One connection carries the one request, sent as soon as the connection is established. A server that
// closes the connection before reading it fails this refresh like any other broken exchange; no second
// connection is opened.
RefreshReport RefreshList(const RefreshTarget& target, std::string_view file_name) {
  // The file comes first: when it cannot be created, the refresh fails before any network activity.
  ExclusiveListFile file(target.directory + std::string(file_name));
  RefreshReport report;
  ConnectResult connected;
  try {
    connected = ConnectTcp(target.host, target.port, target.waits.connect);
    if (connected.connection) {
      report = RunListExchange(*connected.connection, ListRequest(target.host, target.port, file_name), file,
                               target.waits);
    } else {
      report.outcome = RefreshOutcome::NoConnection;
      report.reason = connected.detail;
    }
  } catch (...) {
    file.Close();
    ::unlink(file.path().c_str());
    throw;
  }
  // Only a whole accepted body of at least one byte is a fresh list; anything less leaves no file, so
  // that start-up writes the built-in copy in its place.
  report.online = report.outcome == RefreshOutcome::Accepted && report.bytes > 0;
  file.Close();
  connected.connection.reset();
  if (report.online) {
    report.file = file.path();
  } else {
    ::unlink(file.path().c_str());
    report.bytes = 0;
  }
  return report;
}

std::string_view OutcomeName(RefreshOutcome outcome) {
  switch (outcome) {
    case RefreshOutcome::Accepted:
      return "accepted";
    case RefreshOutcome::Refused:
      return "refused";
    case RefreshOutcome::NoConnection:
      return "no connection";
    case RefreshOutcome::Incomplete:
      return "incomplete";
    case RefreshOutcome::WriteFailed:
      return "write failed";
  }
  return "";
}

}  // namespace quorvel
