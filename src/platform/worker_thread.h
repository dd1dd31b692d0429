// A second thread of the run, for work beside the main one. It starts with
// every signal blocked, so that breaks and terminations always reach the
// main thread, whose handlers look after the pages. Threads are kept once
// started: a body that ends leaves its thread waiting for the next one, as
// starting a thread costs tens of microseconds on a virtual machine and a
// run starts hundreds.
#pragma once

#include <algorithm>
#include <cstddef>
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

}  // namespace fbpage::platform
