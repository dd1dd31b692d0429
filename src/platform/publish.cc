#include "platform/publish.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fault_seam.h"

namespace fbpage::platform {
namespace {

// At most the index page and one area page are pending at a time; the table
// is fixed so a signal handler can walk it without allocating.
constexpr int kSlots = 4;
constexpr std::size_t kPathCapacity = 4096;

struct Slot {
  char path[kPathCapacity];
  volatile std::sig_atomic_t used;
};
Slot slots[kSlots];
unsigned counter = 0;

int TakeSlot(const std::string& path) {
  if (path.size() >= kPathCapacity) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (!slots[i].used) {
      std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
      // A handler that sees the slot used must see its whole path.
      std::atomic_signal_fence(std::memory_order_release);
      slots[i].used = 1;
      return i;
    }
  }
  return -1;
}

std::string TemporaryName(std::string_view finalName) {
  const std::size_t slash = finalName.rfind('/');
  const std::string_view directory =
      slash == std::string_view::npos ? std::string_view() : finalName.substr(0, slash + 1);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".fbpage-%ld-%u.tmp", static_cast<long>(::getpid()), counter++);
  return std::string(directory) + suffix;
}

}  // namespace

IoStatus CreatePending(std::string_view finalName, PendingFile& pending) {
  const std::string target(UsableName(finalName));
  // A name that is a directory could never be created as a file: fail now,
  // as a plain create would, not at the rename after the page is written.
  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!target.empty() && (target.back() == '/' || (exists && S_ISDIR(existing.st_mode)))) {
    return IoStatus{ErrorNumberFor(EISDIR, Operation::kCreate, true), EISDIR};
  }
  if (const int fault = InjectedFault(Operation::kCreate, -1, target)) {
    errno = fault;
    return StatusFromErrno(Operation::kCreate, target);
  }
  // The slot is taken before the file is made, so that a signal ending the
  // run between the two still finds the file to remove.
  int fd = -1;
  int slot = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    slot = TakeSlot(TemporaryName(target));
    if (slot < 0) return IoStatus{ErrorNumberFor(ENAMETOOLONG, Operation::kCreate, true), ENAMETOOLONG};
    fd = ::open(slots[slot].path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    const int openErrno = errno;
    slots[slot].used = 0;
    errno = openErrno;
    if (errno != EEXIST) break;
  }
  if (fd < 0) return StatusFromErrno(Operation::kCreate, target);
  // A page rewritten in place would keep its mode and owner; keep them here too
  // so a page the web server could read stays readable.
  if (exists && S_ISREG(existing.st_mode)) {
    (void)::fchmod(fd, existing.st_mode & 07777);
    if (::geteuid() == 0) (void)::fchown(fd, existing.st_uid, existing.st_gid);
  }
  NoteOpened(fd, target);
  pending.file.fd = fd;
  pending.slot = slot;
  return {};
}

IoStatus PublishPending(PendingFile& pending, std::string_view finalName) {
  const std::string target(UsableName(finalName));
  if (pending.slot < 0) return IoStatus{kInvalidHandle, EBADF};
  const int fault = InjectedFault(Operation::kPublish, -1, target);
  if (fault != 0) errno = fault;
  if (fault != 0 || ::rename(slots[pending.slot].path, target.c_str()) != 0) {
    const IoStatus status = StatusFromErrno(Operation::kPublish, target);
    DiscardPending(pending);
    return status;
  }
  slots[pending.slot].used = 0;
  pending.slot = -1;
  return {};
}

void DiscardPending(PendingFile& pending) {
  if (pending.file.fd >= 0) {
    ::close(pending.file.fd);
    pending.file.fd = -1;
  }
  if (pending.slot >= 0) {
    ::unlink(slots[pending.slot].path);
    slots[pending.slot].used = 0;
    pending.slot = -1;
  }
}

void DiscardAllPending() {
  for (Slot& slot : slots) {
    if (slot.used) {
      ::unlink(slot.path);
      slot.used = 0;
    }
  }
}

}  // namespace fbpage::platform
