#include "directory/site_entry.h"

#include <atomic>

namespace quorvel {
namespace {
std::atomic<std::size_t> live_entries{0};
}

void SiteEntryDeleter::operator()(TSiteEntry* entry) const noexcept {
  if (entry == nullptr) return;
  delete entry;
  live_entries.fetch_sub(1, std::memory_order_relaxed);
}

SiteEntryPtr MakeSiteEntry() {
  SiteEntryPtr entry(new TSiteEntry{});
  live_entries.fetch_add(1, std::memory_order_relaxed);
  return entry;
}

std::size_t LiveSiteEntryCount() { return live_entries.load(std::memory_order_relaxed); }

}  // namespace quorvel
