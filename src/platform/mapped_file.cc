#include "platform/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>

#include "platform/fault_seam.h"

namespace fbpage::platform {
namespace {

// Pages are counted as resident in windows of this size, the most the kernel
// maps around one fault by default, and let go once this many have been
// touched: a mapping keeps at most about 1 MiB resident.
constexpr std::uint64_t kWindowSize = 64 * 1024;
constexpr std::uint32_t kResidentWindows = 16;
// More than any file base file the formats can address (an .exb block for
// every 24-bit data offset is 73 MB); bytes past it are read by position.
constexpr std::uint64_t kMostMapped = std::uint64_t{256} << 20;

// A copy out of a mapping whose file was cut under it touches a page that is
// no longer there, and the kernel sends SIGBUS. Such a copy cannot go on, so
// the handler jumps back to the copy's start, which reports a read fault.
sigjmp_buf copyStart;
volatile std::sig_atomic_t copying = 0;

void OnBusError(int signal) {
  if (copying != 0) siglongjmp(copyStart, 1);
  // Not a copy out of a mapping: the default action.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void CatchBusErrors() {
  static bool installed = false;
  if (installed) return;
  struct sigaction action = {};
  action.sa_handler = OnBusError;
  sigemptyset(&action.sa_mask);
  // The handler leaves by a jump that restores no signal mask (saving one
  // would cost a system call per copy), so SIGBUS must not be blocked in it.
  action.sa_flags = SA_NODEFER;
  installed = ::sigaction(SIGBUS, &action, nullptr) == 0;
}

// False when the copy met a page that is gone.
bool CopyOut(char* to, const char* from, std::size_t count) {
  if (sigsetjmp(copyStart, 0) != 0) {
    copying = 0;
    return false;
  }
  copying = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, count);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  copying = 0;
  return true;
}

// Lets go of the windows touched since the last time, and takes the file's
// size again, so a file cut short is read by position from then on.
void LetGo(int fd, MappedFile& map) {
  const std::uint64_t from = map.lowWindow * kWindowSize;
  const std::uint64_t to = std::min(map.mapped, (map.highWindow + 1) * kWindowSize);
  ::madvise(const_cast<char*>(map.bytes) + from, to - from, MADV_DONTNEED);
  struct stat info;
  if (::fstat(fd, &info) == 0) {
    map.readable = std::min(map.mapped, static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
  }
  map.windowsTouched = 0;
}

// Counts the windows `count` bytes at `position` touch, letting the
// resident ones go when there are too many.
void Touch(int fd, MappedFile& map, std::uint64_t position, std::size_t count) {
  const std::uint64_t first = position / kWindowSize;
  const std::uint64_t last = (position + count - 1) / kWindowSize;
  if (map.windowsTouched > 0 && first == map.lastWindow && last == first) return;
  const auto windows = static_cast<std::uint32_t>(last - first + 1);
  if (map.windowsTouched + windows > kResidentWindows) LetGo(fd, map);
  if (map.windowsTouched == 0) {
    map.lowWindow = first;
    map.highWindow = last;
  } else {
    map.lowWindow = std::min(map.lowWindow, first);
    map.highWindow = std::max(map.highWindow, last);
  }
  map.windowsTouched += windows;
  map.lastWindow = last;
}

}  // namespace

void MapForReading(File file, MappedFile& map) {
  map = {};
  struct stat info;
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return;
  const std::uint64_t size = std::min(static_cast<std::uint64_t>(info.st_size), kMostMapped);
  void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.fd, 0);
  if (bytes == MAP_FAILED) return;
  CatchBusErrors();
  map.bytes = static_cast<const char*>(bytes);
  map.mapped = map.readable = size;
}

IoStatus ReadMappedUpTo(File file, MappedFile& map, std::uint64_t position, char* buffer, std::size_t want,
                        std::size_t& got) {
  got = 0;
  // Bytes the mapping does not hold, or no longer holds, are read by position:
  // past its end the file may have grown, or ended.
  if (map.bytes == nullptr || position > map.readable || want > map.readable - position) {
    return ReadUpToAt(file, position, buffer, want, got);
  }
  if (const int fault = InjectedFault(Operation::kRead, file.fd, {}); fault != 0) {
    errno = fault;
    return StatusFromErrno(Operation::kRead, {});
  }
  if (want == 0) return {};
  Touch(file.fd, map, position, want);
  // The size just taken may end before these bytes: the file was cut.
  if (want > map.readable - std::min(position, map.readable)) return IoStatus{kShortRead, 0};
  if (!CopyOut(buffer, map.bytes + position, want)) return IoStatus{kShortRead, 0};
  got = want;
  return {};
}

IoStatus ReadMappedAt(File file, MappedFile& map, std::uint64_t position, char* buffer, std::size_t want) {
  std::size_t got = 0;
  const IoStatus status = ReadMappedUpTo(file, map, position, buffer, want, got);
  if (status.ok() && got < want) return IoStatus{kShortRead, 0};
  return status;
}

void Unmap(MappedFile& map) {
  if (map.bytes != nullptr) ::munmap(const_cast<char*>(map.bytes), map.mapped);
  map = {};
}

}  // namespace fbpage::platform
