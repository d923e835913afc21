#include "directory/site_entry.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define QUORVEL_CAN_ASK_VALGRIND 1
#endif

namespace quorvel {
namespace {

// Records are made while the list is read and released when the window goes, both on the thread
// that runs the window. What is kept here is kept per thread and needs no lock: a locked
// instruction would cost more than the rest of making a record.
thread_local std::size_t live_entries = 0;

constexpr TSiteEntry kEmptyEntry{};

// A list of many entries would cost one heap allocation per record, more than reading its line.
// Records are carved from blocks instead. A block is aligned to its size, so a record finds its
// block by rounding its address down; it goes back to the heap once no record will be carved from
// it any more and its last record has been released.
constexpr std::size_t kBlockBytes = 4096;

struct RecordBlock {
  std::uint32_t carved = 0;  // slots handed out
  std::uint32_t live = 0;    // of those, not yet released
  TSiteEntry slots[(kBlockBytes - 2 * sizeof(std::uint32_t)) / sizeof(TSiteEntry)];
};
static_assert(sizeof(RecordBlock) <= kBlockBytes);
constexpr std::uint32_t kSlots = std::size(RecordBlock{}.slots);

RecordBlock* NewBlock() {
  auto* block = new (::operator new (kBlockBytes, std::align_val_t{kBlockBytes})) RecordBlock;
  // Under AddressSanitizer a slot is addressable only while it holds a record.
  ASAN_POISON_MEMORY_REGION(block->slots, sizeof block->slots);
  return block;
}

void FreeBlock(RecordBlock* block) {
  ASAN_UNPOISON_MEMORY_REGION(block->slots, sizeof block->slots);
  ::operator delete (block, std::align_val_t{kBlockBytes});
}

RecordBlock* BlockOf(TSiteEntry* entry) {
  return reinterpret_cast<RecordBlock*>(reinterpret_cast<std::uintptr_t>(entry) &
                                        ~std::uintptr_t{kBlockBytes - 1});
}

// The block this thread carves records from. When the thread ends, a block that still holds
// records is left to its last release.
struct Carving {
  RecordBlock* block = nullptr;
  ~Carving() {
    if (block == nullptr) return;
    if (block->live == 0) {
      FreeBlock(block);
    } else {
      block->carved = kSlots;
    }
  }
};
thread_local Carving carving;

TSiteEntry* Carve() {
  RecordBlock* block = carving.block;
  if (block == nullptr || block->carved == kSlots) carving.block = block = NewBlock();
  TSiteEntry* entry = &block->slots[block->carved++];
  ++block->live;
  ASAN_UNPOISON_MEMORY_REGION(entry, sizeof *entry);
  return entry;
}

void Release(TSiteEntry* entry) {
  ASAN_POISON_MEMORY_REGION(entry, sizeof *entry);
  RecordBlock* block = BlockOf(entry);
  if (--block->live != 0 || block->carved != kSlots) return;
  if (block == carving.block) carving.block = nullptr;
  FreeBlock(block);
}

// Valgrind tells a record used after its release, or never released, only when the record is an
// allocation of its own: under it every record is.
bool OneAllocationPerRecord() {
#if defined(QUORVEL_CAN_ASK_VALGRIND)
  static const bool under_valgrind = RUNNING_ON_VALGRIND != 0;
  return under_valgrind;
#else
  return false;
#endif
}

}  // namespace

void SiteEntryDeleter::operator()(TSiteEntry* entry) const noexcept {
  if (entry == nullptr) return;
  if (OneAllocationPerRecord()) {
    delete entry;
  } else {
    Release(entry);
  }
  --live_entries;
}

SiteEntryPtr MakeSiteEntry() {
  TSiteEntry* entry = OneAllocationPerRecord() ? new TSiteEntry : Carve();
  // Copied from an empty record rather than value-initialised: the compiler then writes a few wide
  // stores instead of starting a string instruction, once per list line.
  std::memcpy(entry, &kEmptyEntry, sizeof kEmptyEntry);
  ++live_entries;
  return SiteEntryPtr(entry);
}

std::size_t LiveSiteEntryCount() { return live_entries; }

}  // namespace quorvel
