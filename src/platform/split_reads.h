// Blocks of one file read at many positions by two threads at once, the
// caller's and a helper's. Where the blocks lie out of the file's order each
// is a system call of its own, and two then run at a time. The reads are
// read ahead (ReadAheadAt), unseen by the fault seam: each block is then
// taken with ReadHeld, so a fault still shows at its own record.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/file.h"
#include "platform/worker_thread.h"

namespace fbpage::platform {

// A block whose read failed: it is to be read at its turn, as ever.
inline constexpr std::size_t kBlockNotRead = ~std::size_t{0};

struct BlockReads {
  File file;
  const std::uint64_t* positions = nullptr;
  std::size_t count = 0;
  std::size_t size = 0;
  std::size_t stride = 0;   // block i at out + i * stride, at least `size`
  char* out = nullptr;
  std::size_t* got = nullptr;  // bytes read of block i: fewer where the file ends, or kBlockNotRead
};

class SplitReads {
 public:
  SplitReads() = default;
  ~SplitReads();
  SplitReads(const SplitReads&) = delete;
  SplitReads& operator=(const SplitReads&) = delete;

  // Reads every block of `reads`, the helper taking the second half; where
  // no helper thread can be started the caller reads them all.
  void Read(const BlockReads& reads);

 private:
  void Help();

  std::mutex mutex_;
  std::condition_variable changed_;
  WorkerThread helper_;
  bool tried_ = false;
  bool started_ = false;
  bool quit_ = false;
  bool pending_ = false;  // a half is waiting for the helper, or being read by it
  BlockReads half_;
};

}  // namespace fbpage::platform
