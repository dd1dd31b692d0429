#include "platform/worker_thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace fbpage::platform {

// One kept thread: idle, running a body, or done with it and waiting to be
// joined. A detached body's thread goes back to the idle ones by itself.
struct PooledThread {
  std::mutex lock;
  std::condition_variable changed;
  std::function<void()> body;
  bool running = false;
  bool finished = false;
  bool detached = false;
  PooledThread* nextIdle = nullptr;
};

namespace {

// The threads waiting for a body. Never destroyed: at the process's exit
// they are still waiting, and go with it.
struct Idle {
  std::mutex lock;
  PooledThread* first = nullptr;
};

Idle& IdleThreads() {
  static Idle& idle = *new Idle;
  return idle;
}

void BackToIdle(PooledThread* thread) {
  Idle& idle = IdleThreads();
  const std::lock_guard hold(idle.lock);
  thread->nextIdle = idle.first;
  idle.first = thread;
}

PooledThread* TakeIdle() {
  Idle& idle = IdleThreads();
  const std::lock_guard hold(idle.lock);
  PooledThread* thread = idle.first;
  if (thread != nullptr) idle.first = thread->nextIdle;
  return thread;
}

// What a kept thread does for ever: each body handed to it, then back to
// the idle ones once it is joined or detached. The body's captures are
// destroyed before its end is told.
void Serve(PooledThread* thread) {
  std::unique_lock hold(thread->lock);
  for (;;) {
    thread->changed.wait(hold, [thread] { return thread->running; });
    std::function<void()> body = std::move(thread->body);
    thread->body = nullptr;
    hold.unlock();
    body();
    body = nullptr;
    hold.lock();
    thread->running = false;
    if (thread->detached) {
      thread->detached = false;
      BackToIdle(thread);
    } else {
      thread->finished = true;
      thread->changed.notify_all();
    }
  }
}

// A new kept thread, or null where the system gives none. It takes its
// creator's signal mask, so every signal is blocked from its first
// instruction on; the creator's own mask is put back at once.
PooledThread* NewThread() {
  auto* thread = new PooledThread;
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  bool started = true;
  try {
    std::thread(Serve, thread).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (started) return thread;
  delete thread;
  return nullptr;
}

}  // namespace

std::size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<std::size_t>(CPU_COUNT(&set));
}

bool StartWorkerThread(WorkerThread& handle, std::function<void()> body) {
  // Where the mask cannot be learned, the thread is tried.
  if (UsableProcessors() == 1) return false;
  PooledThread* thread = TakeIdle();
  if (thread == nullptr) thread = NewThread();
  if (thread == nullptr) return false;
  {
    const std::lock_guard hold(thread->lock);
    thread->body = std::move(body);
    thread->running = true;
  }
  thread->changed.notify_all();
  handle.thread_ = thread;
  return true;
}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (this != &other) {
    Join();
    thread_ = other.thread_;
    other.thread_ = nullptr;
  }
  return *this;
}

void WorkerThread::Join() {
  if (thread_ == nullptr) return;
  {
    std::unique_lock hold(thread_->lock);
    thread_->changed.wait(hold, [this] { return thread_->finished; });
    thread_->finished = false;
  }
  BackToIdle(thread_);
  thread_ = nullptr;
}

void WorkerThread::Detach() {
  if (thread_ == nullptr) return;
  bool idle = false;
  {
    const std::lock_guard hold(thread_->lock);
    if (thread_->finished) {
      thread_->finished = false;
      idle = true;
    } else {
      thread_->detached = true;
    }
  }
  if (idle) BackToIdle(thread_);
  thread_ = nullptr;
}

}  // namespace fbpage::platform
