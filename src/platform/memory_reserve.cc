#include "platform/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace fbpage::platform {
namespace {

void* reserve = nullptr;

// Called by operator new when an allocation fails: the block goes back, so
// that the exception and whatever the unwinding needs find memory, and the
// allocation fails at once rather than living on the block. A later one
// (after a caller that went on past the exception) throws as usual.
void OnNoMemory() {
  if (reserve != nullptr) {
    std::free(reserve);
    reserve = nullptr;
  } else {
    std::set_new_handler(nullptr);
  }
  throw std::bad_alloc();
}

}  // namespace

bool StartMemoryReserve() {
  reserve = std::malloc(kMemoryReserve);
  if (reserve == nullptr) return false;
  std::set_new_handler(OnNoMemory);
  return true;
}

}  // namespace fbpage::platform
