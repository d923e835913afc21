#include "core/refresh/name_lookup.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;

// One lookup handed to the resolver's thread. Owned here until it is abandoned; then the resolver
// still writes into it, so it is left to it.
struct PendingLookup {
  std::string name;
  addrinfo hints{};
  gaicb request{};
};

addrinfo StreamHints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  return hints;
}

NameLookup Take(addrinfo* found) {
  NameLookup lookup;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
    sockaddr_storage address{};
    std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
    lookup.addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  if (lookup.addresses.empty()) lookup.failure = ::gai_strerror(EAI_NONAME);
  return lookup;
}

timespec TimeLeft(Clock::time_point deadline) {
  const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  return timespec{
      static_cast<std::time_t>(seconds.count()),
      static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
}

}  // namespace

NameLookup LookUpName(const std::string& host, Clock::time_point deadline) {
  // An address written out needs no resolver, nor its thread.
  const addrinfo numeric = StreamHints(AI_NUMERICHOST);
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &numeric, &found) == 0) return Take(found);

  auto* pending = new PendingLookup{host, StreamHints(0), {}};
  pending->request.ar_name = pending->name.c_str();
  pending->request.ar_request = &pending->hints;
  gaicb* requests[] = {&pending->request};
  if (const int started = ::getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr); started != 0) {
    delete pending;
    return {{}, ::gai_strerror(started), false};
  }
  int state = ::gai_error(&pending->request);
  while (state == EAI_INPROGRESS && Clock::now() < deadline) {
    const timespec left = TimeLeft(deadline);
    ::gai_suspend(requests, 1, &left);
    state = ::gai_error(&pending->request);
  }
  if (state == EAI_INPROGRESS) {
    // Cancelled, it is ours again; still running, the resolver's thread finishes with it; done
    // meanwhile, its answer is taken after all.
    const int cancelled = ::gai_cancel(&pending->request);
    if (cancelled != EAI_ALLDONE) {
      if (cancelled == EAI_CANCELED) delete pending;
      return {{}, {}, true};
    }
    state = ::gai_error(&pending->request);
  }
  found = pending->request.ar_result;
  delete pending;
  if (state != 0) {
    ::freeaddrinfo(found);
    return {{}, ::gai_strerror(state), false};
  }
  return Take(found);
}

}  // namespace quorvel
