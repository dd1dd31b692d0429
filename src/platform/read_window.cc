#include "platform/read_window.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fault_seam.h"

namespace fbpage::platform {
namespace {

// Up to `want` bytes at `position` by pread, asking the fault seam nothing:
// the caller has asked it once for the read this serves.
IoStatus ReadByPosition(File file, std::uint64_t position, char* buffer, std::size_t want, std::size_t& got) {
  got = 0;
  while (got < want) {
    const ssize_t n = ::pread(file.fd, buffer + got, want - got, static_cast<off_t>(position + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return StatusFromErrno(Operation::kRead, {});
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {};
}

// True when `position` lies ahead of the window's start within one more
// window: reads moving forward, which a refill at `position` serves.
bool MovingForward(const ReadWindow& window, std::uint64_t position) {
  return !window.filled || (position >= window.start && position - window.start < window.held + ReadWindow::kSize);
}

}  // namespace

IoStatus ReadThroughWindow(File file, ReadWindow& window, std::uint64_t position, char* buffer, std::size_t want,
                           std::size_t& got) {
  got = 0;
  if (const int fault = InjectedFault(Operation::kRead, file.fd, {}); fault != 0) {
    errno = fault;
    return StatusFromErrno(Operation::kRead, {});
  }
  const bool inWindow = window.filled && position >= window.start && position - window.start <= window.held &&
                        want <= window.held - (position - window.start);
  if (!inWindow) {
    // A record bigger than the window, or one out of the forward run, is read on its own.
    if (want > ReadWindow::kSize || !MovingForward(window, position)) {
      return ReadByPosition(file, position, buffer, want, got);
    }
    window.filled = false;
    if (const IoStatus status = ReadByPosition(file, position, window.bytes, ReadWindow::kSize, window.held);
        !status.ok()) {
      return status;
    }
    window.start = position;
    window.filled = true;
  }
  const std::size_t at = static_cast<std::size_t>(position - window.start);
  got = std::min(want, window.held - std::min(at, window.held));
  std::memcpy(buffer, window.bytes + at, got);
  return {};
}

IoStatus ReadThroughWindowAt(File file, ReadWindow& window, std::uint64_t position, char* buffer,
                             std::size_t want) {
  std::size_t got = 0;
  const IoStatus status = ReadThroughWindow(file, window, position, buffer, want, got);
  if (status.ok() && got < want) return IoStatus{kShortRead, 0};
  return status;
}

void EmptyWindow(ReadWindow& window) {
  window.start = 0;
  window.held = 0;
  window.filled = false;
}

}  // namespace fbpage::platform
