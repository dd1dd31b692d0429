/*
 * Reduces an open descriptor's size and times to integers that two stamps can compare exactly; on
 * failure the caller's stamp stays untouched.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/fault_seam.h"

namespace fbpage::platform {
namespace {

std::int64_t Nanoseconds(const timespec& time) {
  // 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

IoStatus StampOf(File file, FileStamp& stamp) {
  if (const int fault = InjectedFault(Operation::kPosition, file.fd, {}); fault != 0) {
    // StatusFromErrno takes its cause from errno, so the fault goes there first.
    errno = fault;
    return StatusFromErrno(Operation::kPosition, {});
  }
  struct stat info;
  if (::fstat(file.fd, &info) != 0) return StatusFromErrno(Operation::kPosition, {});
  stamp = {static_cast<std::uint64_t>(info.st_size), Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
  return {};
}

}  // namespace fbpage::platform
