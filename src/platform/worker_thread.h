// A second thread of the run, for work beside the main one. It starts with
// every signal blocked, so that breaks and terminations always reach the
// main thread, whose handlers look after the pages.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace fbpage::platform {

// Starts `body` on a thread of its own. False, with `thread` left as it
// was, when the system gives no thread, or the process may run on one
// processor only, where two threads would only take turns on it at more
// cost: the caller then does the work itself.
bool StartWorkerThread(std::thread& thread, std::function<void()> body);

// The processors the process may run on; 0 where that cannot be learned.
std::size_t UsableProcessors();

// A worker thread that is waited for, if it still runs, when it goes.
struct JoinedThread {
  std::thread thread;
  JoinedThread() = default;
  JoinedThread(const JoinedThread&) = delete;
  JoinedThread& operator=(const JoinedThread&) = delete;
  ~JoinedThread() { Join(); }
  void Join() {
    if (thread.joinable()) thread.join();
  }
};

// Runs body(0) to body(parts - 1) at once, each part past the first on a
// thread of its own (or here, where none starts) and the first here, and
// returns once every part is done.
template <typename Body>
void RunInParts(std::size_t parts, Body body) {
  std::vector<JoinedThread> threads(parts);
  for (std::size_t p = 1; p < parts; ++p) {
    if (!StartWorkerThread(threads[p].thread, [&body, p] { body(p); })) body(p);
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
  JoinedThread other;
  if (!StartWorkerThread(other.thread, [=] { SortOnThreads(begin, split, before, depth - 1); })) {
    SortOnThreads(begin, split, before, depth - 1);
  }
  SortOnThreads(split, end, before, depth - 1);
}

}  // namespace fbpage::platform
