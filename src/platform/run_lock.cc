#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace fbpage::platform {
namespace {

// flock, not a record lock: it belongs to the open file, so nothing else
// the run opens or closes can drop it, and a directory opened for reading
// takes it.
IoStatus LockExclusively(int fd, bool& held) {
  held = false;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      held = true;
      return {};
    }
    return StatusFromErrno(Operation::kLock, {});
  }
  return {};
}

std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace

IoStatus LockForTheRun(std::string_view configPath, File config, File& lock, bool& held) {
  held = false;
  const std::string directory = DirectoryOf(UsableName(configPath));
  lock.fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock.fd >= 0) {
    if (LockExclusively(lock.fd, held).ok()) return {};
    CloseQuietly(lock);
  }
  // A directory without read permission, or a file system that locks only
  // files: the configuration itself, as good as it gets there.
  return LockExclusively(config.fd, held);
}

}  // namespace fbpage::platform
