/*
 * Shares a batch of block reads between the calling thread and one helper, which is started at the
 * first Read and then kept waiting for more. Read hands over the later half under the mutex, does
 * the earlier half itself and returns only once `pending_` is cleared, so the caller's arrays need
 * to last no longer than the call.
 */
#include "platform/split_reads.h"

#include "platform/worker_thread.h"

namespace fbpage::platform {
namespace {

void ReadEach(const BlockReads& reads) {
  for (std::size_t i = 0; i < reads.count; ++i) {
    std::size_t got = 0;
    const IoStatus status = ReadAheadAt(reads.file, reads.positions[i], reads.out + i * reads.stride, reads.size, got);
    reads.got[i] = status.ok() ? got : kBlockNotRead;
  }
}

}  // namespace

SplitReads::~SplitReads() {
  if (!started_) return;
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  helper_.Join();
}

void SplitReads::Help() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || quit_; });
    if (quit_) return;
    // Copied so that the reads run without the mutex held.
    const BlockReads half = half_;
    lock.unlock();
    ReadEach(half);
    lock.lock();
    pending_ = false;
    changed_.notify_all();
  }
}

void SplitReads::Read(const BlockReads& reads) {
  if (!tried_) {
    tried_ = true;
    started_ = StartWorkerThread(helper_, [this] { Help(); });
  }
  if (!started_ || reads.count < 2) {
    ReadEach(reads);
    return;
  }
  // Of 5 reads, 2 stay here and 3 go to the helper, whose pointers are moved on so that the halves
  // never write to the same entries.
  const std::size_t mine = reads.count / 2;
  BlockReads first = reads;
  first.count = mine;
  {
    const std::lock_guard lock(mutex_);
    half_ = reads;
    half_.positions += mine;
    half_.out += mine * reads.stride;
    half_.got += mine;
    half_.count = reads.count - mine;
    pending_ = true;
  }
  changed_.notify_all();
  ReadEach(first);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !pending_; });
}

}  // namespace fbpage::platform
