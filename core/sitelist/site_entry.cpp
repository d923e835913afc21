#include "core/sitelist/site_entry.h"

#include <cstring>

namespace quorvel {
namespace {

// Records are made while the list is read and released when the window goes, both on the thread
// that runs the window, so the count needs no lock: a locked instruction per record would cost a
// fifth of reading its line.
thread_local std::size_t live_entries = 0;

constexpr TSiteEntry kEmptyEntry{};

}  // namespace

void SiteEntryDeleter::operator()(TSiteEntry* entry) const noexcept {
  if (entry == nullptr) return;
  delete entry;
  --live_entries;
}

SiteEntryPtr MakeSiteEntry() {
  SiteEntryPtr entry(new TSiteEntry);
  // Copied from an empty record rather than value-initialised: the compiler then writes a few wide
  // stores instead of starting a string instruction, once per list line.
  std::memcpy(entry.get(), &kEmptyEntry, sizeof kEmptyEntry);
  ++live_entries;
  return entry;
}

std::size_t LiveSiteEntryCount() { return live_entries; }

}  // namespace quorvel
