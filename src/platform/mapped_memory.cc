/*
 * Recycles whole mappings through a mutex-guarded table matched by exact byte count: UnmapMemory
 * parks a buffer in a free slot and MapMemory empties the slot as it hands the buffer out, so no
 * two callers get the same one.
 */
#include "platform/mapped_memory.h"

#include <sys/mman.h>

#include <mutex>

namespace fbpage::platform {
namespace {

struct Kept {
  void* memory = nullptr;
  std::size_t bytes = 0;
};

// More than an area holds at once: eight workers' rings and readers, the
// copy's parts and a gather's helpers.
constexpr std::size_t kMostKept = 32;

struct KeptBuffers {
  std::mutex lock;
  Kept kept[kMostKept];
};

KeptBuffers& Buffers() {
  static KeptBuffers buffers;
  return buffers;
}

}  // namespace

void* MapMemory(std::size_t bytes) {
  KeptBuffers& buffers = Buffers();
  {
    const std::lock_guard hold(buffers.lock);
    for (Kept& kept : buffers.kept) {
      if (kept.memory != nullptr && kept.bytes == bytes) {
        void* memory = kept.memory;
        kept = {};
        return memory;
      }
    }
    // No size matched: with 4 MiB and 8 MiB kept, a request for 6 MiB unmaps both.
    for (Kept& kept : buffers.kept) {
      if (kept.memory != nullptr) ::munmap(kept.memory, kept.bytes);
      kept = {};
    }
  }
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null, so it is translated for callers that
  // test for null.
  return memory == MAP_FAILED ? nullptr : memory;
}

void UnmapMemory(void* memory, std::size_t bytes) {
  KeptBuffers& buffers = Buffers();
  const std::lock_guard hold(buffers.lock);
  for (Kept& kept : buffers.kept) {
    if (kept.memory == nullptr) {
      kept = {memory, bytes};
      return;
    }
  }
  ::munmap(memory, bytes);
}

}  // namespace fbpage::platform
