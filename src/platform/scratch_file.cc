#include "platform/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace fbpage::platform {

bool OpenScratch(File& file) {
#ifdef O_TMPFILE
  const char* directory = std::getenv("TMPDIR");
  if (directory == nullptr || *directory == '\0') directory = "/tmp";
  const int fd = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  file.fd = fd;
  return true;
#else
  (void)file;
  return false;
#endif
}

bool WriteScratchAt(File file, std::uint64_t position, const char* bytes, std::size_t count) {
  std::size_t put = 0;
  while (put < count) {
    const ssize_t n = ::pwrite(file.fd, bytes + put, count - put, static_cast<off_t>(position + put));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    put += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace fbpage::platform
