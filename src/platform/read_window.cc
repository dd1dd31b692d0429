#include "platform/read_window.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fault_seam.h"

namespace fbpage::platform {
namespace {

// True when `position` lies ahead of the window's start within one more
// window: reads moving forward, which a refill at `position` serves.
bool MovingForward(const ReadWindow& window, std::uint64_t position) {
  return !window.filled || (position >= window.start && position - window.start < window.held + ReadWindow::kSize);
}

}  // namespace

IoStatus ReadThroughWindow(File file, ReadWindow& window, std::uint64_t position, char* buffer, std::size_t want,
                           std::size_t& got) {
  got = 0;
  const bool inWindow = window.filled && position >= window.start && position - window.start <= window.held &&
                        want <= window.held - (position - window.start);
  if (!inWindow) {
    // A record bigger than the window, or one out of the forward run, is read on its own.
    if (want > ReadWindow::kSize || !MovingForward(window, position)) {
      return ReadUpToAt(file, position, buffer, want, got);
    }
    window.filled = false;
    if (const IoStatus status = ReadUpToAt(file, position, window.bytes, ReadWindow::kSize, window.held);
        !status.ok()) {
      return status;
    }
    window.start = position;
    window.filled = true;
  } else if (const int fault = InjectedFault(Operation::kRead, file.fd, {}); fault != 0) {
    // A read out of the window is a read for the fault seam as much as one
    // that goes to the file (where ReadUpToAt asks it).
    errno = fault;
    return StatusFromErrno(Operation::kRead, {});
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
