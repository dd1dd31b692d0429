// Whether a name is a file with content, asked without opening it (an open
// of a FIFO would wait for a writer).
#pragma once

#include "platform/file.h"

namespace fbpage::platform {

// True when `name` is a regular file of at least one byte; false when it is
// missing, of another kind or empty, or cannot be looked at.
bool IsRegularFileWithContent(const FileName& name);

}  // namespace fbpage::platform
