// A second thread of the run, for work beside the main one. It starts with
// every signal blocked, so that breaks and terminations always reach the
// main thread, whose handlers look after the pages.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace fbpage::platform {

// Starts `body` on a thread of its own. False, with `thread` left as it
// was, when the system gives no thread, or the process may run on one
// processor only, where two threads would only take turns on it at more
// cost: the caller then does the work itself.
bool StartWorkerThread(std::thread& thread, std::function<void()> body);

// The processors the process may run on; 0 where that cannot be learned.
std::size_t UsableProcessors();

}  // namespace fbpage::platform
