#include "platform/worker_thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <system_error>
#include <utility>

namespace fbpage::platform {

std::size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<std::size_t>(CPU_COUNT(&set));
}

bool StartWorkerThread(std::thread& thread, std::function<void()> body) {
  // Where the mask cannot be learned, the thread is tried.
  if (UsableProcessors() == 1) return false;
  // A new thread takes its creator's mask, so every signal is blocked from
  // its first instruction on; the creator's own mask is put back at once.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  bool started = true;
  try {
    thread = std::thread(std::move(body));
  } catch (const std::system_error&) {
    started = false;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

}  // namespace fbpage::platform
