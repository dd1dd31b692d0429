// Memory kept for the end of a run that ran out of it. A failed allocation
// ends the run with a std::bad_alloc that unwinds to the run's end; the
// exception itself needs a little memory, and the C++ runtime's own reserve
// for it may be empty when the limit was tight from the start. So a block
// is taken first thing and given back just before the exception is thrown.
#pragma once

#include <cstddef>

namespace fbpage::platform {

inline constexpr std::size_t kMemoryReserve = 64 * 1024;

// Takes the block and installs the handler of a failed allocation; false
// when not even the block could be had.
bool StartMemoryReserve();

}  // namespace fbpage::platform
