#pragma once

#include <cstddef>
#include <cstdint>

struct TSiteEntry;

// Where the records live. A list can hold hundreds of thousands of entries, each with a record that
// lives until the window goes, so records are not allocated one by one: a thread cuts them in turn
// from blocks of its own, each aligned to its size so that a record's block is found from the record's
// address alone. Taking a record is a pointer increment, and a record takes its 104 bytes with no
// allocator's header beside it. A block goes back to the system with its last record, except the block
// being filled, which starts again from its first record: a reader whose records are released as they
// come (a check of the list, a count) uses the same few bytes over and over.
//
// Records are taken and given back on one thread, as the window makes and releases them on its own;
// a record given back on another thread ends the program with a message rather than corrupt a block.
namespace quorvel::site_entry_blocks {

inline constexpr std::size_t kBlockSize = std::size_t{1} << 20;
inline constexpr std::size_t kRecordSize = 104;  // sizeof(TSiteEntry), which is fixed

// Records one block holds, after its header.
std::size_t RecordsPerBlock();

// Blocks of this thread's that hold records or are being filled.
std::size_t BlocksInUse();

// Records taken on this thread and not given back (a walk over the thread's blocks).
std::size_t RecordsInUse();

namespace detail {

// The start of every block, before its records. A block is filled from its first record to its last
// while it is its thread's block being filled; then it holds all its records until they are given
// back. What the block being filled has handed out is where its filling stands; only the records
// given back out of turn are counted, so taking a record, and giving back the one taken last, write
// nothing but where the filling stands.
inline constexpr std::size_t kHeaderSize = 64;
struct BlockHeader {
  std::size_t given;   // records given back out of turn since the block was (last) started
  const void* owner;   // the Filling of the thread that made it, which alone may change `given`
  BlockHeader* older;  // the thread's block made before it, for counting
  BlockHeader* newer;
};

// The thread's block being filled. Trivially destructible, so that a record released while the
// thread ends (by another thread-local object's destructor) still finds it.
struct Filling {
  BlockHeader* block = nullptr;  // the block being filled, the newest of the thread's blocks
  char* next = nullptr;          // its next record to hand out
  char* end = nullptr;           // past its last record; `next` itself while a checker is told
  char* last = nullptr;          // past its last record
  std::size_t blocks = 0;
  bool announce = false;  // a memory checker is told of every record (Valgrind, AddressSanitizer)
  bool populate = false;  // the block's pages are made resident ahead of the filling
};
extern constinit thread_local Filling filling;

inline char* FirstRecord(BlockHeader* block) { return reinterpret_cast<char*>(block) + kHeaderSize; }

inline BlockHeader* BlockOf(const TSiteEntry* record) {
  return reinterpret_cast<BlockHeader*>(reinterpret_cast<std::uintptr_t>(record) & ~(kBlockSize - 1));
}

// The other cases: a new block, a memory checker to tell, a record given back out of turn (counted
// in its block), a record of another thread's.
TSiteEntry* TakeSlowly();
void GiveSlowly(TSiteEntry* record) noexcept;

}  // namespace detail

// A record of unspecified content. Throws std::bad_alloc when no block can be had.
inline TSiteEntry* Take() {
  detail::Filling& filling = detail::filling;
  if (filling.next == filling.end) [[unlikely]] return detail::TakeSlowly();
  auto* record = reinterpret_cast<TSiteEntry*>(filling.next);
  filling.next += kRecordSize;
  return record;
}

// Gives back a record that Take() gave on this thread.
inline void Give(TSiteEntry* record) noexcept {
  detail::Filling& filling = detail::filling;
  // The record taken last comes back first when records are released as they come (a check of the
  // list, a count): it is simply taken back, and the same few bytes serve every entry.
  char* const bytes = reinterpret_cast<char*>(record);
  if (bytes + kRecordSize == filling.next && filling.next != filling.end) [[likely]] {
    filling.next = bytes;
    return;
  }
  detail::GiveSlowly(record);
}

}  // namespace quorvel::site_entry_blocks
