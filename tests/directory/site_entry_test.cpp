#include "directory/site_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quorvel {
namespace {

bool IsZeroFilled(const TSiteEntry& record) {
  const TSiteEntry empty{};
  return std::memcmp(&record, &empty, sizeof empty) == 0;
}

void Mark(TSiteEntry& record, int index) {
  const std::string name = "site " + std::to_string(index);
  std::memcpy(record.Name, name.c_str(), name.size() + 1);
  std::memset(record.Url, 'a' + index % 26, sizeof record.Url - 1);
  record.Category = index;
  record.Access = -index;
}

bool HasMark(const TSiteEntry& record, int index) {
  return FieldText(record.Name) == "site " + std::to_string(index) &&
         FieldText(record.Url) == std::string(sizeof record.Url - 1, static_cast<char>('a' + index % 26)) &&
         record.Category == index && record.Access == -index;
}

// Many more records than share one allocation, each marked with its number, so that two records
// sharing memory, or memory handed out again while still in use, would show.
TEST(SiteEntryTest, RecordsAreZeroedSeparateAndCountedUntilReleased) {
  constexpr int kRecords = 1000;
  const std::size_t before = LiveSiteEntryCount();
  std::vector<SiteEntryPtr> records;
  for (int i = 0; i < kRecords; ++i) {
    records.push_back(MakeSiteEntry());
    ASSERT_TRUE(IsZeroFilled(*records.back())) << "record " << i;
    Mark(*records.back(), i);
  }
  EXPECT_EQ(LiveSiteEntryCount() - before, std::size_t{kRecords});

  // Release every other record, then make as many again: the new ones come zeroed and leave the
  // records still held alone.
  for (int i = 0; i < kRecords; i += 2) records[i].reset();
  EXPECT_EQ(LiveSiteEntryCount() - before, std::size_t{kRecords / 2});
  for (int i = 0; i < kRecords; i += 2) {
    records[i] = MakeSiteEntry();
    ASSERT_TRUE(IsZeroFilled(*records[i])) << "record " << i << " made again";
    Mark(*records[i], i);
  }
  for (int i = 0; i < kRecords; ++i) ASSERT_TRUE(HasMark(*records[i], i)) << "record " << i;

  // Released from the last to the first, the opposite order of making; then records are made as
  // before, from memory that must still be the making's own.
  while (!records.empty()) records.pop_back();
  EXPECT_EQ(LiveSiteEntryCount(), before);
  for (int i = 0; i < 3; ++i) {
    records.push_back(MakeSiteEntry());
    ASSERT_TRUE(IsZeroFilled(*records.back()));
    Mark(*records.back(), i);
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(HasMark(*records[i], i));
  records.clear();
  EXPECT_EQ(LiveSiteEntryCount(), before);
}

// Made and released one at a time, as when the reader's sink keeps no record.
TEST(SiteEntryTest, RecordsMadeAndReleasedOneAtATime) {
  const std::size_t before = LiveSiteEntryCount();
  for (int i = 0; i < 1000; ++i) {
    SiteEntryPtr record = MakeSiteEntry();
    ASSERT_TRUE(IsZeroFilled(*record)) << "record " << i;
    Mark(*record, i);
    ASSERT_EQ(LiveSiteEntryCount() - before, 1u);
  }
  EXPECT_EQ(LiveSiteEntryCount(), before);
}

// A record is memory of its own only until it is released: reading it after that is an error that
// AddressSanitizer reports (in the sanitizer build; elsewhere the test reads nothing).
TEST(SiteEntryTest, ReleasedRecordsAreOutOfBoundsUnderAddressSanitizer) {
#if defined(__SANITIZE_ADDRESS__)
  SiteEntryPtr kept = MakeSiteEntry();
  TSiteEntry* released = MakeSiteEntry().get();
  EXPECT_DEATH(
      {
        volatile char byte = released->Name[0];
        (void)byte;
      },
      "use-after-poison|heap-use-after-free");
#else
  GTEST_SKIP() << "needs AddressSanitizer";
#endif
}

}  // namespace
}  // namespace quorvel
