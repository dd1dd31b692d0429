// An unnamed file of the run's own, for bytes that do not fit in memory: it
// has no name in any directory, so nothing is ever left of it, and it is
// gone at its close. What uses one must do without it when it cannot be
// made or a call on it fails: it holds copies only, never the run's results.
// Unseen by the fault seam.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace fbpage::platform {

// Opens a new scratch file in $TMPDIR, else /tmp. False where the system
// cannot make one.
bool OpenScratch(File& file);

// Writes all of `bytes` at `position`; false when it cannot.
bool WriteScratchAt(File file, std::uint64_t position, const char* bytes, std::size_t count);

}  // namespace fbpage::platform
