// Large buffers in memory of their own, mapped from the system. A buffer
// given back is kept for the next request of its size, so that a run's
// later areas reuse memory already resident (the first touch of a page is
// a fault of some microseconds on a virtual machine, hundreds of them for
// an area's buffers). A request no kept buffer fits gives every kept one
// back to the system first, so that what stays resident is what one area
// uses, never the heap's mix of every area's buffers.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace fbpage::platform {

// Memory of `bytes`: fresh from the system, zeroed and untouched until
// used, or a kept buffer of that size holding what it last held; null when
// none is given. Safe on any thread.
void* MapMemory(std::size_t bytes);
// Keeps the buffer for the next MapMemory of its size, or unmaps it.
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
// initializer hold whatever the memory held.
template <typename T>
MappedPtr<T> MakeMapped() {
  void* memory = MapMemory(sizeof(T));
  if (memory == nullptr) throw std::bad_alloc();
  return MappedPtr<T>(new (memory) T);
}

}  // namespace fbpage::platform
