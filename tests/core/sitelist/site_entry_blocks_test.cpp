#include "core/sitelist/site_entry_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "core/sitelist/site_entry.h"

namespace quorvel {
namespace {

using site_entry_blocks::BlocksInUse;
using site_entry_blocks::RecordsPerBlock;

// A record's bytes from its number, so that two records sharing memory, or a record written past its
// end, show.
void Stamp(TSiteEntry& record, std::size_t number) {
  std::memset(&record, static_cast<int>(number % 251), sizeof record);
  record.Category = static_cast<int32_t>(number);
}

bool HasStamp(const TSiteEntry& record, std::size_t number) {
  const auto fill = static_cast<unsigned char>(number % 251);
  for (std::size_t i = 0; i < offsetof(TSiteEntry, Category); ++i) {
    if (reinterpret_cast<const unsigned char*>(&record)[i] != fill) return false;
  }
  return record.Category == static_cast<int32_t>(number);
}

// More records than two blocks hold, given back in no order: each keeps its bytes until it goes, the
// count follows, and the blocks go back to the system with their last record.
TEST(SiteEntryBlocksTest, RecordsOfSeveralBlocksKeepTheirBytesAndTheirBlocksGoBack) {
  const std::size_t records_before = LiveSiteEntryCount();
  const std::size_t blocks_before = BlocksInUse();
  const std::size_t count = 2 * RecordsPerBlock() + 17;
  std::vector<SiteEntryPtr> records;
  for (std::size_t i = 0; i < count; ++i) {
    records.push_back(MakeSiteEntry());
    EXPECT_EQ(FieldText(records.back()->Name), "") << "record " << i << " is not zero-filled";
    Stamp(*records.back(), i);
  }
  EXPECT_EQ(LiveSiteEntryCount() - records_before, count);
  EXPECT_GE(BlocksInUse() - blocks_before, 2u);
  for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(HasStamp(*records[i], i)) << "record " << i;

  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(20261218));
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t i = order[n];
    ASSERT_TRUE(HasStamp(*records[i], i)) << "record " << i << " changed before it was released";
    records[i].reset();
    if (n == count / 2) {
      EXPECT_EQ(LiveSiteEntryCount() - records_before, count - n - 1);
    }
  }
  EXPECT_EQ(LiveSiteEntryCount(), records_before);
  // Only the block being filled stays, for the next records.
  EXPECT_LE(BlocksInUse(), std::max<std::size_t>(blocks_before, 1));
}

// A reader that releases each record as it comes uses the same memory over and over, also once as
// many records as a block holds have come and gone.
TEST(SiteEntryBlocksTest, ARecordReleasedAsItComesIsMadeAgainInTheSamePlace) {
  const std::size_t blocks_before = BlocksInUse();
  const TSiteEntry* first = nullptr;
  for (std::size_t i = 0; i < 3 * RecordsPerBlock(); ++i) {
    SiteEntryPtr record = MakeSiteEntry();
    if (first == nullptr) first = record.get();
    ASSERT_EQ(record.get(), first) << "record " << i;
  }
  SiteEntryPtr kept = MakeSiteEntry();
  SiteEntryPtr next = MakeSiteEntry();
  EXPECT_NE(kept.get(), next.get());
  EXPECT_LE(BlocksInUse(), std::max<std::size_t>(blocks_before, 1));
}

// The counts of a block are its thread's alone: a record released on another thread must not corrupt
// them silently.
TEST(SiteEntryBlocksDeathTest, ARecordReleasedOnAnotherThreadEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SiteEntryPtr record = MakeSiteEntry();
        std::thread([&record] { record.reset(); }).join();
      },
      "given back on a thread that did not make it");
}

}  // namespace
}  // namespace quorvel
