#include "platform/range_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <thread>

namespace fbpage::platform {
namespace {

constexpr std::chrono::milliseconds kRetryStep{50};

// An open-file lock where the system has one: it conflicts with the BBS's
// process locks, and closing another descriptor of the file leaves it alone.
// A kernel that does not know it refuses it as invalid.
int SetLock(int fd, struct flock& lock) {
#if defined(F_OFD_SETLK)
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  if (errno != EINVAL) return -1;
#endif
  return ::fcntl(fd, F_SETLK, &lock);
}

}  // namespace

IoStatus LockSharedRange(File file, std::uint64_t start, std::uint64_t length, std::chrono::milliseconds retryFor) {
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(start);
  lock.l_len = static_cast<off_t>(length);
  const auto giveUp = std::chrono::steady_clock::now() + retryFor;
  while (SetLock(file.fd, lock) != 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) return StatusFromErrno(Operation::kLock, {});
    if (std::chrono::steady_clock::now() >= giveUp) return IoStatus{kAccessDenied, 0};
    std::this_thread::sleep_for(kRetryStep);
  }
  return {};
}

}  // namespace fbpage::platform
