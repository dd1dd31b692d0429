#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace fbpage::platform {
namespace {

struct SortCase {
  const char* name;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
};

std::vector<std::pair<std::uint32_t, std::uint32_t>> Items(std::size_t count, std::uint32_t keys, bool sorted) {
  std::mt19937 random(7);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
  for (std::uint32_t i = 0; i < count; ++i) items.emplace_back(keys == 0 ? 0 : random() % keys, i);
  if (sorted) std::sort(items.begin(), items.end());
  return items;
}

// Keys all different, few, all the same, sharing their high bytes, one
// bucket of their highest bits far larger than the rest; many items, few;
// in order already and reversed.
std::vector<SortCase> SortCases() {
  std::vector<SortCase> cases = {
      {"random", Items(200000, 0xFFFFFFFF, false)},  {"few keys", Items(100000, 3, false)},
      {"one key", Items(100000, 0, false)},          {"sorted", Items(100000, 1000, true)},
      {"few items", Items(500, 0xFFFFFFFF, false)},  {"none", {}},
  };
  auto prefixed = Items(100000, 0xFFFF, false);
  for (auto& item : prefixed) item.first |= 0x61620000;  // the same first two bytes
  cases.push_back({"shared high bytes", prefixed});
  auto skewed = Items(100000, 0xFFFFFFFF, false);
  for (std::size_t i = 0; i < skewed.size(); i += 10) skewed[i].first &= 0x0000FFFF;
  for (auto& item : skewed) {
    if (item.first > 0xFFFF) item.first = 0x80000000 | (item.first & 0xFFF);  // nine in ten in one bucket
  }
  cases.push_back({"one large bucket", skewed});
  auto reversed = Items(100000, 50000, true);
  std::reverse(reversed.begin(), reversed.end());
  cases.push_back({"reversed", reversed});
  return cases;
}

// Both sorts on threads give the order std::sort gives, ties by the second
// part: partitioned to each depth, and in buckets.
TEST(SortOnThreadsTest, SortsAsStdSortDoes) {
  const auto before = [](const auto& a, const auto& b) { return a < b; };
  for (SortCase& c : SortCases()) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> want = c.items;
    std::sort(want.begin(), want.end());
    for (const int depth : {1, 2, 3}) {
      std::vector<std::pair<std::uint32_t, std::uint32_t>> got = c.items;
      SortOnThreads(got.begin(), got.end(), before, depth);
      EXPECT_TRUE(got == want) << c.name << " at depth " << depth;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> got = c.items;
    SortInBuckets(got.begin(), got.end(), [](const auto& item) { return item.first; }, before);
    EXPECT_TRUE(got == want) << c.name << " in buckets";
  }
}

// Counts the bodies each thread has run, to tell a kept thread from a new one.
thread_local int bodiesHere = 0;

TEST(WorkerThreadTest, JoinWaitsForTheBodyAndWhatItCaptured) {
  if (UsableProcessors() == 1) GTEST_SKIP() << "no thread starts on one processor";
  auto captured = std::make_shared<int>(0);
  std::atomic<bool> done{false};
  WorkerThread thread;
  ASSERT_TRUE(StartWorkerThread(thread, [captured, &done] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = true;
  }));
  EXPECT_TRUE(thread.Joinable());
  thread.Join();
  EXPECT_FALSE(thread.Joinable());
  EXPECT_TRUE(done);
  EXPECT_EQ(captured.use_count(), 1) << "the body's captures outlived the join";
}

// Bodies one after another run on kept threads; bodies at once each get a
// thread of their own, more than were kept; a detached body's thread is
// taken again once it ends.
TEST(WorkerThreadTest, ThreadsAreKeptAndAsManyAsNeededAtOnce) {
  if (UsableProcessors() == 1) GTEST_SKIP() << "no thread starts on one processor";
  std::atomic<int> mostBodies{0};
  const auto count = [&mostBodies] {
    const int bodies = ++bodiesHere;
    int most = mostBodies.load();
    while (bodies > most && !mostBodies.compare_exchange_weak(most, bodies)) {
    }
  };
  for (int i = 0; i < 50; ++i) {
    WorkerThread thread;
    ASSERT_TRUE(StartWorkerThread(thread, count));
  }
  EXPECT_GT(mostBodies.load(), 1) << "every body had a new thread";

  constexpr int kAtOnce = 12;
  std::atomic<int> waiting{0};
  std::vector<WorkerThread> threads(kAtOnce);
  for (WorkerThread& thread : threads) {
    ASSERT_TRUE(StartWorkerThread(thread, [&waiting] {
      ++waiting;
      while (waiting.load() < kAtOnce) std::this_thread::yield();
    }));
  }
  for (WorkerThread& thread : threads) thread.Join();
  EXPECT_EQ(waiting.load(), kAtOnce);

  std::atomic<bool> detachedDone{false};
  {
    WorkerThread detached;
    ASSERT_TRUE(StartWorkerThread(detached, [&detachedDone] {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      detachedDone = true;
    }));
    detached.Detach();
    EXPECT_FALSE(detached.Joinable());
  }
  while (!detachedDone) std::this_thread::yield();
  for (int i = 0; i < 20; ++i) {
    WorkerThread thread;
    ASSERT_TRUE(StartWorkerThread(thread, count));
  }
}

}  // namespace
}  // namespace fbpage::platform
