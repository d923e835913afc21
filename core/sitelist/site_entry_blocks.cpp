#include "core/sitelist/site_entry_blocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/sitelist/site_entry.h"

// Linux's request since 5.14, for C libraries whose headers predate it.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Records cut from blocks are invisible to the memory checkers unless they are told: under Valgrind's
// Memcheck each record is announced as a heap block of its own (so a lost record is reported with the
// stack that made it, and a record read after its release is caught), under AddressSanitizer a
// released record is poisoned (so a use after release, or a second release, is caught).
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define QUORVEL_BLOCKS_MEMCHECK 1
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_BLOCKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_BLOCKS_ASAN 1
#endif
#endif
#if defined(QUORVEL_BLOCKS_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace quorvel::site_entry_blocks {

static_assert(sizeof(TSiteEntry) == kRecordSize);

namespace detail {
constinit thread_local Filling filling;
}  // namespace detail

namespace {

using detail::BlockHeader;
using detail::filling;
using detail::FirstRecord;
using detail::kHeaderSize;

static_assert(sizeof(BlockHeader) <= kHeaderSize);
constexpr std::size_t kRecordsPerBlock = (kBlockSize - kHeaderSize) / kRecordSize;
constexpr std::size_t kRecordBytes = kRecordsPerBlock * kRecordSize;

// Records handed out from `block` so far: all of them once it is no longer being filled.
std::size_t TakenFrom(const BlockHeader* block) {
  if (block != filling.block) return kRecordsPerBlock;
  return static_cast<std::size_t>(filling.next - FirstRecord(filling.block)) / kRecordSize;
}

bool AnnounceRecords() {
#if defined(QUORVEL_BLOCKS_ASAN)
  return true;
#elif defined(QUORVEL_BLOCKS_MEMCHECK)
  // Memcheck alone answers this request; Valgrind's other tools (the profilers) need no telling.
  const unsigned char probe[8] = {};
  unsigned char validity[8];
  return VALGRIND_GET_VBITS(probe, validity, sizeof probe) == 1;
#else
  return false;
#endif
}

// A block of fresh memory aligned to its size: twice the size is mapped, and what lies outside the
// aligned block is unmapped again.
BlockHeader* MapBlock() {
  void* mapped = ::mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kBlockSize - 1) & ~(kBlockSize - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::uintptr_t tail = aligned + kBlockSize;
  if (const std::uintptr_t tail_size = start + 2 * kBlockSize - tail; tail_size > 0) {
    ::munmap(reinterpret_cast<void*>(tail), tail_size);
  }
  auto* block = reinterpret_cast<BlockHeader*>(aligned);
  *block = {.given = 0, .owner = &filling, .older = filling.block, .newer = nullptr};
  if (filling.block != nullptr) filling.block->newer = block;
  ++filling.blocks;
#if defined(QUORVEL_BLOCKS_ASAN)
  ASAN_POISON_MEMORY_REGION(FirstRecord(block), kRecordBytes);
#endif
  return block;
}

void UnmapBlock(BlockHeader* block) {
  if (block->older != nullptr) block->older->newer = block->newer;
  if (block->newer != nullptr) block->newer->older = block->older;
#if defined(QUORVEL_BLOCKS_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(FirstRecord(block), kRecordBytes);
#endif
  ::munmap(block, kBlockSize);
  --filling.blocks;
}

// Fresh memory costs a page fault at its first touch, and on a virtual machine a fault costs several
// microseconds: a list of a million entries takes 25,000 pages of records. So the pages of a block
// are made resident 64 KiB at a time, in one call each, as the filling reaches them (which saves
// about a third of that time), from the thread's second block on. The first block's pages fault in
// as they are touched, so that no list takes more memory for its records than one allocated record by
// record would: a list that needs a second block has saved more than 64 KiB (8 bytes a record) by then.
constexpr std::size_t kWindow = 64 * 1024;

// Sets `end` past the records that lie in the window of 64 KiB where the filling stands (the record
// reaching past the window's end included), and makes the window's pages resident when `populate`.
void OpenWindow(bool populate) {
  const auto next = reinterpret_cast<std::uintptr_t>(filling.next);
  const std::uintptr_t window_end = (next / kWindow + 1) * kWindow;
  const std::size_t records = (window_end - next + kRecordSize - 1) / kRecordSize;
  filling.end = std::min(filling.next + records * kRecordSize, filling.last);
  if (!populate) return;
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = next & ~(page - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(filling.end) + page - 1) & ~(page - 1);
  // A system without the request (before Linux 5.14) refuses it, and the pages fault in as they are
  // touched, as they would have.
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

// The block being filled is full (or there is none yet): it starts again when all its records are
// back, and otherwise keeps them while a new block is filled.
void StartBlock() {
  if (filling.block == nullptr) {
    filling.announce = AnnounceRecords();
  }
  if (filling.block == nullptr) {
    filling.block = MapBlock();
  } else if (filling.block->given != kRecordsPerBlock) {
    filling.block = MapBlock();
    filling.populate = true;
  }
  filling.block->given = 0;
  filling.next = FirstRecord(filling.block);
  filling.last = filling.next + kRecordBytes;
  if (filling.announce) {
    filling.end = filling.next;
  } else {
    OpenWindow(filling.populate);
  }
}

[[noreturn]] void Misuse(const TSiteEntry* record, const char* what) {
  std::fprintf(stderr, "site entry record %p %s\n", static_cast<const void*>(record), what);
  std::abort();
}

}  // namespace

std::size_t RecordsPerBlock() { return kRecordsPerBlock; }

std::size_t BlocksInUse() { return filling.blocks; }

std::size_t RecordsInUse() {
  std::size_t records = 0;
  for (const BlockHeader* block = filling.block; block != nullptr; block = block->older) {
    records += TakenFrom(block) - block->given;
  }
  return records;
}

namespace detail {

TSiteEntry* TakeSlowly() {
  if (filling.next == filling.last) {
    StartBlock();
  } else if (!filling.announce) {
    OpenWindow(filling.populate);
  }
  auto* record = reinterpret_cast<TSiteEntry*>(filling.next);
  filling.next += kRecordSize;
  if (filling.announce) {
    filling.end = filling.next;
#if defined(QUORVEL_BLOCKS_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(record, kRecordSize);
#endif
#if defined(QUORVEL_BLOCKS_MEMCHECK)
    VALGRIND_MALLOCLIKE_BLOCK(record, kRecordSize, 0, 0);
#endif
  }
  return record;
}

void GiveSlowly(TSiteEntry* record) noexcept {
  BlockHeader* block = BlockOf(record);
  // The count is the owning thread's alone: changing it here could unmap a block under its filler.
  if (block->owner != &filling) Misuse(record, "given back on a thread that did not make it");
  if (filling.announce) {
#if defined(QUORVEL_BLOCKS_ASAN)
    if (__asan_address_is_poisoned(record)) Misuse(record, "given back twice");
    ASAN_POISON_MEMORY_REGION(record, kRecordSize);
#endif
#if defined(QUORVEL_BLOCKS_MEMCHECK)
    VALGRIND_FREELIKE_BLOCK(record, 0);
#endif
  }
  const std::size_t given = ++block->given;
  if (block != filling.block) {
    if (given == kRecordsPerBlock) UnmapBlock(block);
    return;
  }
  // Every record of the block being filled is back: it is filled again from the start.
  if (given == TakenFrom(block)) {
    block->given = 0;
    filling.next = FirstRecord(block);
    if (filling.announce) {
      filling.end = filling.next;
    } else {
      OpenWindow(/*populate=*/false);  // its pages are resident from the first filling
    }
  }
}

}  // namespace detail
}  // namespace quorvel::site_entry_blocks
