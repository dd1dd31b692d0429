#include "platform/run_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace fbpage::platform {

IoStatus LockForTheRun(File file, bool& held) {
  held = false;
  // flock, not a record lock: it belongs to the open file, so nothing else
  // the run opens or closes can drop it.
  while (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      held = true;
      return {};
    }
    return StatusFromErrno(Operation::kLock, {});
  }
  return {};
}

}  // namespace fbpage::platform
