// One run at a time: a run holds an exclusive lock on its configuration from
// its title line to its end, so an older run can never finish last and
// publish an older state over newer pages.
#pragma once

#include "platform/file.h"

namespace fbpage::platform {

// Takes an exclusive lock on the whole of `file` without waiting. `held` is
// set when another open file of it has the lock. A system that cannot lock
// the file at all gives its failure; the lock ends when `file` is closed.
IoStatus LockForTheRun(File file, bool& held);

}  // namespace fbpage::platform
