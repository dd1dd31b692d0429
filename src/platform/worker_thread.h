// A second thread of the run, for work beside the main one. It starts with
// every signal blocked, so that breaks and terminations always reach the
// main thread, whose handlers look after the pages. Threads are kept once
// started: a body that ends leaves its thread waiting for the next one, as
// starting a thread costs tens of microseconds on a virtual machine and a
// run starts hundreds.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace fbpage::platform {

struct PooledThread;

// A body running on a thread of the run's own. Waited for, if it still
// runs, when the handle goes.
class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  WorkerThread(WorkerThread&& other) noexcept : thread_(other.thread_) { other.thread_ = nullptr; }
  WorkerThread& operator=(WorkerThread&& other) noexcept;
  ~WorkerThread() { Join(); }
  bool Joinable() const { return thread_ != nullptr; }
  // Waits for the body to end; what it captured is gone by then.
  void Join();
  // Lets the body end on its own; nothing waits for it.
  void Detach();

 private:
  friend bool StartWorkerThread(WorkerThread& thread, std::function<void()> body);
  PooledThread* thread_ = nullptr;
};

// Starts `body` on a thread of the run's own. False, with `thread` left as
// it was, when the system gives no thread, or the process may run on one
// processor only, where two threads would only take turns on it at more
// cost: the caller then does the work itself. `thread` must not be running
// a body.
bool StartWorkerThread(WorkerThread& thread, std::function<void()> body);

// The processors the process may run on; 0 where that cannot be learned.
std::size_t UsableProcessors();

// Runs body(0) to body(parts - 1) at once, each part past the first on a
// thread of its own (or here, where none starts) and the first here, and
// returns once every part is done.
template <typename Body>
void RunInParts(std::size_t parts, Body body) {
  std::vector<WorkerThread> threads(parts);
  for (std::size_t p = 1; p < parts; ++p) {
    if (!StartWorkerThread(threads[p], [&body, p] { body(p); })) body(p);
  }
  if (parts != 0) body(0);
}

// Sorts [begin, end) by `before` as std::sort does, the parts left after
// `depth` rounds of partitioning each on a thread of its own (or here,
// where no thread starts): no memory beyond std::sort's.
template <typename Iterator, typename Before>
void SortOnThreads(Iterator begin, Iterator end, Before before, int depth = 2) {
  constexpr std::ptrdiff_t kAlone = 16 * 1024;  // fewer are sorted here
  if (depth == 0 || end - begin < kAlone) {
    std::sort(begin, end, before);
    return;
  }
  // The median of the first, middle and last as the pivot, then the two
  // sides of it apart.
  const auto& first = *begin;
  const auto& middle = *(begin + (end - begin) / 2);
  const auto& last = *(end - 1);
  const auto low = std::min(first, middle, before);
  const auto high = std::max(first, middle, before);
  const auto value = std::max(low, std::min(high, last, before), before);
  const Iterator split = std::partition(begin, end, [&](const auto& item) { return before(item, value); });
  WorkerThread other;
  if (!StartWorkerThread(other, [=] { SortOnThreads(begin, split, before, depth - 1); })) {
    SortOnThreads(begin, split, before, depth - 1);
  }
  SortOnThreads(split, end, before, depth - 1);
}

// Sorts [begin, end) by `before` as std::sort does, where `keyOf(item)` is a
// 32-bit key that `before` orders first: the items are put in buckets of 11
// of the key's bits (the highest that are not the same in all) in place,
// then the buckets are sorted in four parts at once (or here, where no
// thread starts). Few items, or keys all alike, go to SortOnThreads.
template <typename Iterator, typename KeyOf, typename Before>
void SortInBuckets(Iterator begin, Iterator end, KeyOf keyOf, Before before) {
  constexpr std::ptrdiff_t kAlone = 4 * 1024;
  constexpr int kBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  constexpr std::size_t kParts = 4;
  const std::ptrdiff_t count = end - begin;
  std::uint32_t all = 0xFFFFFFFF, any = 0;
  if (count >= kAlone) {
    for (Iterator item = begin; item != end; ++item) {
      all &= keyOf(*item);
      any |= keyOf(*item);
    }
  }
  const std::uint32_t varying = all ^ any;
  if (count < kAlone || varying == 0) {
    SortOnThreads(begin, end, before);
    return;
  }
  const int shift = std::max(0, 31 - std::countl_zero(varying) - kBits + 1);
  const auto bucketOf = [&](const auto& item) { return (keyOf(item) >> shift) & (kBuckets - 1); };
  // Each bucket's first place, then the next place to fill in it.
  std::array<std::ptrdiff_t, kBuckets + 1> first{};
  for (Iterator item = begin; item != end; ++item) ++first[bucketOf(*item) + 1];
  for (std::size_t b = 0; b < kBuckets; ++b) first[b + 1] += first[b];
  std::array<std::ptrdiff_t, kBuckets> next;
  std::copy(first.begin(), first.end() - 1, next.begin());
  for (std::size_t b = 0; b < kBuckets; ++b) {
    while (next[b] < first[b + 1]) {
      const std::size_t to = bucketOf(*(begin + next[b]));
      if (to == b) {
        ++next[b];
      } else {
        std::iter_swap(begin + next[b], begin + next[to]++);
      }
    }
  }
  // Buckets in parts of about equal size; a bucket of more than a part's
  // share is sorted on threads of its own.
  std::array<std::size_t, kParts + 1> partFirst{};
  for (std::size_t p = 1, b = 0; p < kParts; ++p) {
    while (b < kBuckets && first[b] < count * static_cast<std::ptrdiff_t>(p) / static_cast<std::ptrdiff_t>(kParts)) ++b;
    partFirst[p] = b;
  }
  partFirst[kParts] = kBuckets;
  RunInParts(kParts, [&](std::size_t p) {
    for (std::size_t b = partFirst[p]; b < partFirst[p + 1]; ++b) {
      const std::ptrdiff_t size = first[b + 1] - first[b];
      if (size < 2) continue;
      if (size > count / static_cast<std::ptrdiff_t>(kParts)) {
        SortOnThreads(begin + first[b], begin + first[b + 1], before);
      } else {
        std::sort(begin + first[b], begin + first[b + 1], before);
      }
    }
  });
}

}  // namespace fbpage::platform
