#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/fault_seam.h"

namespace fbpage::platform {
namespace {

std::string DirectoryOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(name.substr(0, slash));
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

unsigned char LowerAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
  return folded;
}

// Every name of `path` by its folded name, the first in byte order where
// several fold alike; nothing for a directory that does not open.
std::map<std::string, std::string> ReadFoldedNames(const std::string& path) {
  std::map<std::string, std::string> names;
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return names;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view candidate(entry->d_name);
    const auto [at, added] = names.try_emplace(Folded(candidate), candidate);
    if (!added && candidate < at->second) at->second = candidate;
  }
  ::closedir(directory);
  return names;
}

// Nanoseconds since the epoch; 0 when unknown.
std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_size), Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
}

std::int64_t DirectoryModified(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? Nanoseconds(info.st_mtim) : 0;
}

// A directory's time moves in coarse steps: a change within a second of
// reading it may not move the time, so only an older one is trusted.
constexpr std::int64_t kSettledNanoseconds = 1000000000;

KeptNames ReadKeptNames(const std::string& path) {
  KeptNames kept;
  kept.modified = DirectoryModified(path);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  kept.settled = kept.modified != 0 && kept.modified + kSettledNanoseconds < Nanoseconds(now);
  kept.byFolded = ReadFoldedNames(path);
  return kept;
}

// True when `kept` may miss a name the directory holds now.
bool MayHaveChanged(const KeptNames& kept, const std::string& path) {
  return !kept.settled || DirectoryModified(path) != kept.modified;
}

// The directory entry that matches the last component of `name` without
// regard to case, the first in byte order; empty when there is none.
std::string FindIgnoringCase(std::string_view name, DirectoryNames& known) {
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (last.empty()) return {};
  const std::string directory = DirectoryOf(name);
  const std::string folded = Folded(last);
  auto kept = known.directories.find(directory);
  const bool fresh = kept == known.directories.end();
  if (fresh) kept = known.directories.emplace(directory, ReadKeptNames(directory)).first;
  auto found = kept->second.byFolded.find(folded);
  if (found == kept->second.byFolded.end() && !fresh && MayHaveChanged(kept->second, directory)) {
    kept->second = ReadKeptNames(directory);
    found = kept->second.byFolded.find(folded);
  }
  if (found == kept->second.byFolded.end()) return {};
  return std::string(name.substr(0, slash == std::string_view::npos ? 0 : slash + 1)) + found->second;
}

// Without O_NONBLOCK the open of a FIFO waits for a writer that may never come.
int OpenReadOnly(const char* path) { return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

// True when the operation is to fail on purpose; errno then says how.
bool Injected(Operation operation, int fd, std::string_view name = {}) {
  const int fault = InjectedFault(operation, fd, name);
  if (fault == 0) return false;
  errno = fault;
  return true;
}

}  // namespace

std::string_view UsableName(std::string_view name) {
  const std::size_t nul = name.find('\0');
  return nul == std::string_view::npos ? name : name.substr(0, nul);
}

IoStatus StatusFromErrno(Operation operation, std::string_view name) {
  const int osErrno = errno;
  const bool directoryExists = osErrno == ENOENT && IsDirectory(DirectoryOf(name));
  return IoStatus{ErrorNumberFor(osErrno, operation, directoryExists), osErrno};
}

FileName ResolveName(std::string_view name) {
  DirectoryNames once;
  return ResolveName(name, once);
}

FileName ResolveName(std::string_view name, DirectoryNames& known) {
  FileName resolved{std::string(UsableName(name)), {}, false};
  struct stat info;
  if (::stat(resolved.asked.c_str(), &info) != 0 && errno == ENOENT) {
    resolved.path = FindIgnoringCase(resolved.asked, known);
  }
  if (resolved.path.empty()) resolved.path = resolved.asked;
  return resolved;
}

namespace {

// Opens as OpenForReading says; `identity`, when asked for, from the fstat.
IoStatus OpenRegular(FileName& name, File& file, FileIdentity* identity) {
  if (Injected(Operation::kOpen, -1, name.asked)) return StatusFromErrno(Operation::kOpen, name.asked);
  const int fd = OpenReadOnly(name.path.c_str());
  if (fd < 0) return StatusFromErrno(Operation::kOpen, name.asked);
  // Linux opens a directory for reading and fails only at the first read,
  // and the read of a FIFO or a device can wait for ever: only a regular
  // file is a file to read, so any other fails here.
  if (!name.isFile || identity != nullptr) {
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    if (known && !S_ISREG(info.st_mode)) {
      ::close(fd);
      if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return StatusFromErrno(Operation::kOpen, name.asked);
      }
      return IoStatus{ErrorNumberFor(kNotRegularFile, Operation::kOpen, true), kNotRegularFile};
    }
    name.isFile = name.isFile || known;
    if (known && identity != nullptr) {
      *identity = IdentityOf(info);
    }
  }
  NoteOpened(fd, name.asked);
  file.fd = fd;
  return {};
}

}  // namespace

IoStatus OpenForReading(FileName& name, File& file) { return OpenRegular(name, file, nullptr); }

IoStatus OpenForReading(FileName& name, File& file, FileIdentity& identity) {
  return OpenRegular(name, file, &identity);
}

bool FoundNoRegularFile(const IoStatus& status) {
  return status.osErrno == ENOENT || status.osErrno == ENOTDIR || status.osErrno == EISDIR ||
         status.osErrno == kNotRegularFile;
}

IoStatus OpenForReading(std::string_view name, File& file) {
  FileName resolved = ResolveName(name);
  return OpenForReading(resolved, file);
}

namespace {

// Reads until `want` bytes are in or the file ends, through `readMore`
// (given the bytes had so far, it reads more as read() does), taking an
// interrupted call again.
template <typename ReadMore>
IoStatus ReadLoop(std::size_t want, std::size_t& got, ReadMore readMore) {
  got = 0;
  while (got < want) {
    const ssize_t n = readMore(got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return StatusFromErrno(Operation::kRead, {});
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {};
}

// Writes until all `count` bytes are out, through `writeMore` (given the
// bytes put so far, it writes more as write() does); a write that puts
// nothing is kShortWrite.
template <typename WriteMore>
IoStatus WriteLoop(std::size_t count, WriteMore writeMore) {
  std::size_t put = 0;
  while (put < count) {
    const ssize_t n = writeMore(put);
    if (n < 0) {
      if (errno == EINTR) continue;
      return StatusFromErrno(Operation::kWrite, {});
    }
    if (n == 0) return IoStatus{kShortWrite, 0};
    put += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

IoStatus ReadSome(File file, char* buffer, std::size_t want, std::size_t& got) {
  got = 0;
  if (Injected(Operation::kRead, file.fd)) return StatusFromErrno(Operation::kRead, {});
  return ReadLoop(want, got, [&](std::size_t had) { return ::read(file.fd, buffer + had, want - had); });
}

IoStatus ReadAt(File file, std::uint64_t position, char* buffer, std::size_t want) {
  std::size_t got = 0;
  const IoStatus status = ReadUpToAt(file, position, buffer, want, got);
  if (status.ok() && got < want) return IoStatus{kShortRead, 0};
  return status;
}

IoStatus ReadUpToAt(File file, std::uint64_t position, char* buffer, std::size_t want, std::size_t& got) {
  got = 0;
  if (Injected(Operation::kRead, file.fd)) return StatusFromErrno(Operation::kRead, {});
  return PreadUpTo(file.fd, position, buffer, want, got);
}

IoStatus PreadUpTo(int fd, std::uint64_t position, char* buffer, std::size_t want, std::size_t& got) {
  return ReadLoop(want, got, [&](std::size_t had) {
    return ::pread(fd, buffer + had, want - had, static_cast<off_t>(position + had));
  });
}

IoStatus FileSize(File file, std::uint64_t& size) {
  struct stat info;
  if (Injected(Operation::kPosition, file.fd) || ::fstat(file.fd, &info) != 0) return StatusFromErrno(Operation::kPosition, {});
  size = static_cast<std::uint64_t>(info.st_size);
  return {};
}

IoStatus IdentifyFile(File file, FileIdentity& identity) {
  struct stat info;
  if (Injected(Operation::kPosition, file.fd) || ::fstat(file.fd, &info) != 0) return StatusFromErrno(Operation::kPosition, {});
  identity = IdentityOf(info);
  return {};
}

IoStatus WriteAll(File file, const char* bytes, std::size_t count) {
  if (Injected(Operation::kWrite, file.fd)) return StatusFromErrno(Operation::kWrite, {});
  return WriteLoop(count, [&](std::size_t put) { return ::write(file.fd, bytes + put, count - put); });
}

IoStatus WriteAllAt(File file, std::uint64_t position, const char* bytes, std::size_t count) {
  if (Injected(Operation::kWrite, file.fd)) return StatusFromErrno(Operation::kWrite, {});
  return WriteLoop(count, [&](std::size_t put) {
    return ::pwrite(file.fd, bytes + put, count - put, static_cast<off_t>(position + put));
  });
}

IoStatus Close(File& file) {
  const int fd = file.fd;
  file.fd = -1;
  // An injected fault still closes: only the report is changed.
  const bool injected = Injected(Operation::kClose, fd);
  const int savedErrno = errno;
  if (::close(fd) != 0) return StatusFromErrno(Operation::kClose, {});
  if (injected) {
    errno = savedErrno;
    return StatusFromErrno(Operation::kClose, {});
  }
  return {};
}

void CloseQuietly(File& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

}  // namespace fbpage::platform
