// One run at a time: a run holds an exclusive lock from its title line to its
// end, so an older run can never finish last and publish an older state over
// newer pages. The lock is on the configuration's directory, not on the file:
// editors, sed -i and configuration tools replace a file by a rename, and a
// lock on the replaced file would let a second run start beside the first.
#pragma once

#include <string_view>

#include "platform/file.h"

namespace fbpage::platform {

// Takes, without waiting, an exclusive lock on the directory of
// `configPath` into `lock`; where that directory cannot be opened or locked,
// on `config` itself, the open configuration. `held` is set when another
// run has the lock. A system that can lock neither gives its failure. The
// lock ends when `lock` (or `config`) is closed.
IoStatus LockForTheRun(std::string_view configPath, File config, File& lock, bool& held);

}  // namespace fbpage::platform
