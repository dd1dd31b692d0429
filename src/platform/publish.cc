#include "platform/publish.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "platform/fault_seam.h"
#include "platform/stale_temporaries.h"

namespace fbpage::platform {
namespace {

// At most the index page and one area page are pending at a time, or, with
// the settings' outputs, the index page, the JSON listing, the newest page
// and the feed; the table is fixed so a signal handler can walk it without
// allocating.
constexpr int kSlots = 6;
constexpr std::size_t kPathCapacity = 4096;

struct Slot {
  char path[kPathCapacity];
  volatile std::sig_atomic_t used;
};
Slot slots[kSlots];

bool publishNothing = false;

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

// The directory part of a name, with its "/"; empty for a bare name.
std::string_view DirectoryPart(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

// A random part makes the names unknown in advance, so names planted beside
// the pages cannot make every create clash.
std::string TemporaryName(std::string_view directory) {
  static std::mt19937_64 random = [] {
    std::uint64_t seed = static_cast<std::uint64_t>(::getpid());
    try {
      std::random_device device;
      seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {
      seed ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return std::mt19937_64(seed);
  }();
  constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t bits = random();
  char part[7] = {};
  for (int i = 0; i < 6; ++i) {
    part[i] = kLetters[bits % kLetters.size()];
    bits /= kLetters.size();
  }
  return std::string(directory) + TemporaryNameHead() + part + std::string(kTemporarySuffix);
}

// Holds SIGTERM and SIGHUP back while a temporary file exists but is not yet
// in the table, so their handler never misses one.
struct TerminationHeld {
  sigset_t previous;
  TerminationHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &held, &previous);
  }
  ~TerminationHeld() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }
  TerminationHeld(const TerminationHeld&) = delete;
  TerminationHeld& operator=(const TerminationHeld&) = delete;
};

// Compares no further: the page counts as changed.
void StopComparing(PendingFile& pending) { CloseQuietly(pending.old); }

// The file at `target` to compare a new page with: the regular file found
// there, opened without following a link and without waiting on anything.
File OpenToCompare(const std::string& target, const struct stat& existing) {
  File old;
  old.fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (old.fd < 0) return {};
  struct stat opened;
  if (::fstat(old.fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != existing.st_ino ||
      opened.st_dev != existing.st_dev) {
    CloseQuietly(old);
    return {};
  }
  NoteOpened(old.fd, target);
  return old;
}

// True when `now` has the bytes of `old`, both `count` bytes from `at` in
// the file, outside its deferred range.
bool SameOutsideDeferred(const PendingFile& pending, std::uint64_t at, const char* old, const char* now,
                         std::size_t count) {
  const std::uint64_t from = std::max(at, pending.deferredAt);
  const std::uint64_t to = std::min(at + count, pending.deferredAt + pending.deferredCount);
  if (from >= to) return std::memcmp(old, now, count) == 0;
  const auto before = static_cast<std::size_t>(from - at);
  const auto after = static_cast<std::size_t>(to - at);
  return std::memcmp(old, now, before) == 0 && std::memcmp(old + after, now + after, count - after) == 0;
}

// Compares `count` bytes of the new file at `at` with the old one's, piece
// by piece, so no page is held in memory; a piece is as large as a page's
// writes usually are, so each write takes one read. A comparison that cannot
// read stops comparing.
void Compare(PendingFile& pending, std::uint64_t at, const char* bytes, std::size_t count) {
  char old[32 * 1024];
  for (std::size_t done = 0; pending.old.fd >= 0 && done < count;) {
    const std::size_t want = std::min(sizeof old, count - done);
    std::size_t got = 0;
    if (!ReadUpToAt(pending.old, at + done, old, want, got).ok() || got != want ||
        !SameOutsideDeferred(pending, at + done, old, bytes + done, want)) {
      StopComparing(pending);
    }
    done += want;
  }
}

// True when the file at `target` is still the one compared with, and every
// byte of it was compared.
bool UnchangedAt(const PendingFile& pending, const std::string& target) {
  struct stat opened;
  struct stat current;
  return pending.old.fd >= 0 && ::fstat(pending.old.fd, &opened) == 0 &&
         static_cast<std::uint64_t>(opened.st_size) == pending.written && ::lstat(target.c_str(), &current) == 0 &&
         current.st_ino == opened.st_ino && current.st_dev == opened.st_dev;
}

// For a run that writes nothing: whether a page could be created at
// `target`, as far as the directory says (it exists, and the run may write
// and search it); the page's bytes then go to /dev/null.
IoStatus CreateNothing(const std::string& target, PendingFile& pending) {
  const std::string_view directory = DirectoryPart(target);
  const std::string searched = directory.empty() ? std::string(".") : std::string(directory);
  if (::faccessat(AT_FDCWD, searched.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return StatusFromErrno(Operation::kCreate, target);
  }
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return StatusFromErrno(Operation::kCreate, target);
  pending.file.fd = fd;
  pending.slot = -1;
  pending.written = 0;
  return {};
}

}  // namespace

void PublishNothing() { publishNothing = true; }

IoStatus CreatePending(std::string_view finalName, PendingFile& pending) {
  const std::string target(UsableName(finalName));
  // A name that is a directory could never be created as a file, nor an
  // empty one (it names the current directory): fail now, as a plain create
  // would, not at the rename after the page is written. The name itself is
  // looked at: a symbolic link there is replaced by the rename, so nothing
  // of what it points to counts.
  struct stat existing;
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (target.empty() || target.back() == '/' || (exists && S_ISDIR(existing.st_mode))) {
    return IoStatus{ErrorNumberFor(EISDIR, Operation::kCreate, true), EISDIR};
  }
  if (const int fault = InjectedFault(Operation::kCreate, -1, target)) {
    errno = fault;
    return StatusFromErrno(Operation::kCreate, target);
  }
  if (publishNothing) return CreateNothing(target, pending);
  const std::string_view directory = DirectoryPart(target);
  RemoveStaleTemporaries(std::string(directory));
  std::string path;
  int fd = -1;
  int slot = -1;
  {
    const TerminationHeld held;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      path = TemporaryName(directory);
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return StatusFromErrno(Operation::kCreate, target);
    slot = TakeSlot(path);
    if (slot < 0) {
      ::close(fd);
      ::unlink(path.c_str());
      return IoStatus{ErrorNumberFor(ENAMETOOLONG, Operation::kCreate, true), ENAMETOOLONG};
    }
  }
  // A page rewritten in place would keep its mode and owner; keep them here too
  // so a page the web server could read stays readable. Only a regular file
  // has them to give: a link's target is someone else's file.
  if (exists && S_ISREG(existing.st_mode)) {
    (void)::fchmod(fd, existing.st_mode & 07777);
    if (::geteuid() == 0) (void)::fchown(fd, existing.st_uid, existing.st_gid);
  }
  NoteOpened(fd, target);
  pending.file.fd = fd;
  pending.slot = slot;
  pending.written = 0;
  DeferComparing(pending, 0, 0);
  if (exists && S_ISREG(existing.st_mode)) pending.old = OpenToCompare(target, existing);
  return {};
}

IoStatus WritePending(PendingFile& pending, const char* bytes, std::size_t count) {
  const IoStatus status = WriteAll(pending.file, bytes, count);
  if (!status.ok()) return status;
  Compare(pending, pending.written, bytes, count);
  pending.written += count;
  return {};
}

IoStatus RewindPending(PendingFile& pending, std::uint64_t at) {
  if (at >= pending.written) return {};
  // What stays was compared already; a run that writes nothing writes to
  // /dev/null, which has nothing to take back.
  if (!publishNothing && (::ftruncate(pending.file.fd, static_cast<off_t>(at)) != 0 ||
                          ::lseek(pending.file.fd, static_cast<off_t>(at), SEEK_SET) < 0)) {
    return StatusFromErrno(Operation::kWrite, {});
  }
  pending.written = at;
  return {};
}

void DeferComparing(PendingFile& pending, std::uint64_t at, std::size_t count) {
  pending.deferredAt = at;
  pending.deferredCount = count;
}

IoStatus PatchPending(PendingFile& pending, std::uint64_t at, const char* bytes, std::size_t count) {
  const IoStatus status = WriteAllAt(pending.file, at, bytes, count);
  if (!status.ok()) return status;
  DeferComparing(pending, 0, 0);
  Compare(pending, at, bytes, count);
  return {};
}

IoStatus PublishPending(PendingFile& pending, std::string_view finalName) {
  const std::string target(UsableName(finalName));
  if (publishNothing) return {};
  if (pending.slot < 0) return IoStatus{kInvalidHandle, EBADF};
  if (UnchangedAt(pending, target)) {
    StopComparing(pending);
    DiscardPending(pending);
    return {};
  }
  StopComparing(pending);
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
  StopComparing(pending);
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
