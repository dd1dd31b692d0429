#include "platform/worker_thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <system_error>
#include <utility>

namespace fbpage::platform {

namespace {

bool MoreThanOneProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Where the mask cannot be learned, the thread is tried.
  return ::sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) > 1;
}

}  // namespace

bool StartWorkerThread(std::thread& thread, std::function<void()> body) {
  if (!MoreThanOneProcessor()) return false;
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
