// Large buffers in memory of their own, mapped from the system and given
// back to it when freed: an area's buffers then leave nothing resident for
// the areas after it, which the allocator's heap would keep.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace fbpage::platform {

// Zeroed memory of `bytes`, untouched until used; null when none is given.
void* MapMemory(std::size_t bytes);
void UnmapMemory(void* memory, std::size_t bytes);

template <typename T>
struct Unmap {
  void operator()(T* object) const {
    object->~T();
    UnmapMemory(object, sizeof(T));
  }
};

template <typename T>
using MappedPtr = std::unique_ptr<T, Unmap<T>>;

// A T in memory of its own, default-initialized: arrays without an
// initializer are left as mapped.
template <typename T>
MappedPtr<T> MakeMapped() {
  void* memory = MapMemory(sizeof(T));
  if (memory == nullptr) throw std::bad_alloc();
  return MappedPtr<T>(new (memory) T);
}

}  // namespace fbpage::platform
