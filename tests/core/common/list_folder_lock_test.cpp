// Two starts of the program on one list folder: the second waits for the first, within its limit.
#include "core/common/list_folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/support/temp_directory.h"

namespace quorvel {
namespace {

using std::chrono::milliseconds;
using test_support::TempDirectory;

TEST(ListFolderLock, ASecondStartWaitsUntilTheFirstIsDone) {
  TempDirectory directory;
  // A limit of 0 ms takes the free folder without waiting. The pointer lets the thread end the
  // hold early, before the test's scope closes.
  auto first = std::make_unique<ListFolderLock>(directory.path(), milliseconds(0));
  ASSERT_TRUE(first->held());

  std::atomic<bool> released = false;
  std::thread first_start([&] {
    std::this_thread::sleep_for(milliseconds(200));
    // Set before the reset: the second lock can return as soon as the first is gone, and the check
    // could then still find false.
    released = true;
    first.reset();
  });
  const ListFolderLock second(directory.path(), milliseconds(10000));
  first_start.join();
  EXPECT_TRUE(second.held());
  EXPECT_TRUE(released) << "the second start went on while the first still held the folder";
}

TEST(ListFolderLock, AStartHeldTooLongIsNotWaitedFor) {
  TempDirectory directory;
  auto first = std::make_unique<ListFolderLock>(directory.path(), milliseconds(0));
  ASSERT_TRUE(first->held());
  const auto started = std::chrono::steady_clock::now();
  // The temporary lasts only to the end of this statement; the next line checks that it waited out
  // its 100 ms.
  EXPECT_FALSE(ListFolderLock(directory.path(), milliseconds(100)).held());
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(100));
  first.reset();
  EXPECT_TRUE(ListFolderLock(directory.path(), milliseconds(0)).held());
}

TEST(ListFolderLock, AFolderThatCannotBeOpenedIsNotWaitedFor) {
  TempDirectory directory;
  const auto started = std::chrono::steady_clock::now();
  // Nothing makes this subfolder. Giving up in under 5000 ms, half the limit, shows the limit was
  // not waited out.
  EXPECT_FALSE(ListFolderLock(directory.path() + "missing/", milliseconds(10000)).held());
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(5000));
}

}  // namespace
}  // namespace quorvel
