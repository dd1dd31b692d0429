/*
 * Checks that memory given back through UnmapMemory is kept and handed out again by MapMemory. A
 * reused buffer still holds its old bytes, so a caller cannot count on zeros. The tests cover
 * reuse at the same size, release of kept buffers when a request does not fit them, and threads
 * competing for buffers.
 */
#include "platform/mapped_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace fbpage::platform {
namespace {

constexpr std::size_t kBytes = 3 * 4096 + 123;
// Larger than kBytes, 20480 against 12411, so a kept buffer of kBytes cannot serve it.
constexpr std::size_t kOtherBytes = 5 * 4096;

bool AllZero(const char* bytes, std::size_t count) {
  return std::all_of(bytes, bytes + count, [](char c) { return c == 0; });
}

TEST(MappedMemory, ABufferGivenBackServesTheNextRequestOfItsSize) {
  char* first = static_cast<char*>(MapMemory(kBytes));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(AllZero(first, kBytes));
  std::memset(first, 'x', kBytes);
  UnmapMemory(first, kBytes);

  char* again = static_cast<char*>(MapMemory(kBytes));
  ASSERT_EQ(again, first);
  // The same address alone could be a new mapping placed there; the old bytes at both ends show
  // that it is the kept one.
  EXPECT_EQ(again[0], 'x');
  EXPECT_EQ(again[kBytes - 1], 'x');
  UnmapMemory(again, kBytes);
}

TEST(MappedMemory, ARequestNoKeptBufferFitsLetsTheKeptOnesGo) {
  char* first = static_cast<char*>(MapMemory(kBytes));
  ASSERT_NE(first, nullptr);
  std::memset(first, 'x', kBytes);
  UnmapMemory(first, kBytes);

  char* other = static_cast<char*>(MapMemory(kOtherBytes));
  ASSERT_NE(other, nullptr);
  // The request for kOtherBytes came first and is still held, so this one needs a new mapping,
  // which the system fills with zeros.
  char* fresh = static_cast<char*>(MapMemory(kBytes));
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(AllZero(fresh, kBytes)) << "the kept buffer was still handed out";
  UnmapMemory(fresh, kBytes);
  UnmapMemory(other, kOtherBytes);
}

// Threads taking and giving back buffers of two sizes at once: no buffer
// is ever handed to two of them.
TEST(MappedMemory, NoBufferIsHandedOutTwiceAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<int> faults(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &faults] {
      const std::size_t bytes = t % 2 == 0 ? kBytes : kOtherBytes;
      const char mark = static_cast<char>('a' + t);
      for (int round = 0; round < kRounds; ++round) {
        char* memory = static_cast<char*>(MapMemory(bytes));
        if (memory == nullptr) {
          ++faults[t];
          continue;
        }
        std::memset(memory, mark, bytes);
        // Yielding between the fill and the check gives another thread holding the same buffer
        // time to overwrite the mark.
        std::this_thread::yield();
        if (memory[0] != mark || memory[bytes - 1] != mark) ++faults[t];
        UnmapMemory(memory, bytes);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace fbpage::platform
