#include "platform/range_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <thread>

namespace fbpage::platform {
namespace {

constexpr std::chrono::milliseconds kRetryStep{50};

// An open-file lock where the system has one: it conflicts with the BBS's
// process locks, and closing another descriptor of the file leaves it alone.
#if defined(F_OFD_SETLK)
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

}  // namespace

IoStatus LockSharedRange(File file, std::uint64_t start, std::uint64_t length, std::chrono::milliseconds retryFor) {
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(start);
  lock.l_len = static_cast<off_t>(length);
  const auto giveUp = std::chrono::steady_clock::now() + retryFor;
  while (::fcntl(file.fd, kSetLock, &lock) != 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) return IoStatus{kAccessDenied, errno};
    if (std::chrono::steady_clock::now() >= giveUp) return IoStatus{kAccessDenied, 0};
    std::this_thread::sleep_for(kRetryStep);
  }
  return {};
}

}  // namespace fbpage::platform
