// The numbers a failed file operation reports: the old DOS error codes the
// run-time error line and the exit status have always used, taken from errno.
#pragma once

#include "platform/exit_status.h"

namespace fbpage::platform {

enum class Operation { kOpen, kCreate, kRead, kPosition, kWrite, kClose, kPublish, kLock, kAllocate };

// The number for errno `osErrno` after `operation` failed. ENOENT is 2 when
// the file's directory exists and 3 when it does not.
int ErrorNumberFor(int osErrno, Operation operation, bool directoryExists);

}  // namespace fbpage::platform
