#include "directory/site_entry.h"

#include <atomic>
#include <cstring>

namespace quorvel {
namespace {

std::atomic<std::size_t> live_entries{0};

constexpr TSiteEntry kEmptyEntry{};

}  // namespace

void SiteEntryDeleter::operator()(TSiteEntry* entry) const noexcept {
  if (entry == nullptr) return;
  delete entry;
  live_entries.fetch_sub(1, std::memory_order_relaxed);
}

SiteEntryPtr MakeSiteEntry() {
  SiteEntryPtr entry(new TSiteEntry);
  // Copied from an empty record rather than value-initialised: the compiler then writes a few wide
  // stores instead of starting a string instruction, once per list line.
  std::memcpy(entry.get(), &kEmptyEntry, sizeof kEmptyEntry);
  live_entries.fetch_add(1, std::memory_order_relaxed);
  return entry;
}

std::size_t LiveSiteEntryCount() { return live_entries.load(std::memory_order_relaxed); }

}  // namespace quorvel
