#pragma once

#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

namespace quorvel {

// The addresses a host name stands for, IPv6 and IPv4, in the order the system prefers them.
struct NameLookup {
  std::vector<sockaddr_storage> addresses;  // empty when the name did not resolve
  std::string failure;                      // why not, as the resolver says it
  bool timed_out = false;                   // no answer by the deadline
};

// Looks `host` up (an address written out is taken as it is), waiting for the system's resolver no
// later than `deadline`. The resolver has no time limit of its own: a name server that never answers
// would hold the caller for as long as the resolver's own retries take, several times the budget a
// start gives its publisher. A lookup still running at the deadline is abandoned to the resolver's
// own thread.
NameLookup LookUpName(const std::string& host, std::chrono::steady_clock::time_point deadline);

}  // namespace quorvel
