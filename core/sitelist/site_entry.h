#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/sitelist/site_entry_blocks.h"

// One record per list entry, attached to its list item as the item's data.
// The layout is fixed: two NUL-terminated GBK texts, then two signed numbers.
struct TSiteEntry {
  char Name[32];
  char Url[64];
  int32_t Category;
  int32_t Access;
};
static_assert(sizeof(TSiteEntry) == 104, "TSiteEntry must stay a fixed 104-byte record");

namespace quorvel {

// Records are made and released only through this deleter, so that the number
// of live records can be observed (the window must release each exactly once). The count is kept
// per thread: a record is released on the thread that made it (site_entry_blocks.h).
struct SiteEntryDeleter {
  void operator()(TSiteEntry* entry) const noexcept {
    if (entry != nullptr) site_entry_blocks::Give(entry);
  }
};
using SiteEntryPtr = std::unique_ptr<TSiteEntry, SiteEntryDeleter>;

// A zero-filled record.
inline SiteEntryPtr MakeSiteEntry() {
  SiteEntryPtr entry(site_entry_blocks::Take());
  std::memset(entry.get(), 0, sizeof(TSiteEntry));
  return entry;
}

// Records made and not yet released, on the calling thread.
inline std::size_t LiveSiteEntryCount() { return site_entry_blocks::RecordsInUse(); }

// A text field of the record: up to its first NUL, or the whole field when it holds none.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return {field, length};
}

}  // namespace quorvel
