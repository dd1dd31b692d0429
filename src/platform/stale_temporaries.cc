/*
 * Builds the head of this process's temporary file names and clears directories of temporaries
 * left behind by processes that have ended. The head carries a digest of the boot and PID
 * namespace, then the process id, so a later run can read from a name alone who made the file.
 * That identity is worked out once, at first use, and serves both the names made here and the test
 * of names found. A name with the same identity is judged by whether its process still runs, any
 * other by the file's age.
 */
#include "platform/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <random>
#include <set>
#include <utility>

namespace fbpage::platform {
namespace {

constexpr std::size_t kHostDigits = 16;

// Directories already cleared, by device and inode, so that two spellings of
// one directory are one.
std::set<std::pair<dev_t, ino_t>> cleared;

// Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH counts as gone:
// EPERM means it runs under another user.
bool ProcessIsGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// A process id of decimal digits without a leading zero, else 0.
long ReadPid(std::string_view digits) {
  if (digits.empty() || digits[0] == '0') return 0;
  long pid = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
    // Larger is no process id; stopping here also keeps the sum from overflowing.
    if (pid > INT_MAX) return 0;
  }
  return pid;
}

// Takes lower case only, as ThisProcess writes it. On a bad digit `host` is left half built, so it
// counts only when this returns true.
bool ReadHost(std::string_view digits, std::uint64_t& host) {
  if (digits.size() != kHostDigits) return false;
  host = 0;
  for (const char c : digits) {
    if (c >= '0' && c <= '9') {
      host = host << 4 | static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      host = host << 4 | static_cast<std::uint64_t>(c - 'a' + 10);
    } else {
      return false;
    }
  }
  return true;
}

// FNV-1a: a short, stable digest of the host's and namespace's names.
std::uint64_t Digest(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  // The digest is compared with names written by earlier runs, so it must not vary between them;
  // the cast keeps bytes above 127 from being sign-extended.
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// The identity of this boot of this host (a random id the kernel draws at
// boot) and of the PID namespace (its inode), where both can be read.
bool ReadIdentity(std::string& identity) {
  char bytes[128];
  const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t got = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  if (got <= 0) return false;
  identity.assign(bytes, static_cast<std::size_t>(got));
  const ssize_t link = ::readlink("/proc/self/ns/pid", bytes, sizeof bytes);
  if (link <= 0) return false;
  identity.append(bytes, static_cast<std::size_t>(link));
  return true;
}

// Stands in when the identity cannot be read. `known` is then false, so this number only keeps
// names apart and is never matched against a file's.
std::uint64_t RandomHost() {
  try {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    return static_cast<std::uint64_t>(::getpid()) << 32 ^ static_cast<std::uint64_t>(std::time(nullptr));
  }
}

struct Self {
  bool known = false;
  std::uint64_t host = 0;
  std::string head;
};

const Self& ThisProcess() {
  static const Self self = [] {
    Self made;
    std::string identity;
    made.known = ReadIdentity(identity);
    made.host = made.known ? Digest(identity) : RandomHost();
    char hex[kHostDigits + 1];
    // Highest four bits first, leading zeros kept, so the field always has the width ReadHost
    // demands: 255 gives fourteen zeros and "ff".
    for (std::size_t i = 0; i < kHostDigits; ++i) hex[i] = "0123456789abcdef"[(made.host >> (60 - 4 * i)) & 0xF];
    hex[kHostDigits] = '\0';
    made.head = std::string(kTemporaryPrefix) + hex + "-" + std::to_string(::getpid()) + "-";
    return made;
  }();
  return self;
}

bool OlderThanStaleAge(int directory, const char* name) {
  struct stat info;
  if (::fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return false;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // A modification time in the future gives a negative age, which is not stale.
  const auto age = std::chrono::seconds(now.tv_sec - info.st_mtim.tv_sec);
  return age >= kStaleAge;
}

}  // namespace

TemporaryOwner ReadTemporaryName(std::string_view name) {
  TemporaryOwner owner;
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return owner;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  // The host part is optional: between prefix and suffix, "00000000000000ff-812-x" gives host 255
  // and pid 812, while "812-x" gives pid 812 and no host.
  if (name.size() > kHostDigits && name[kHostDigits] == '-' && ReadHost(name.substr(0, kHostDigits), owner.host)) {
    owner.hasHost = true;
    name.remove_prefix(kHostDigits + 1);
  }
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return TemporaryOwner{};
  owner.pid = ReadPid(name.substr(0, dash));
  if (owner.pid == 0) return TemporaryOwner{};
  owner.isTemporary = true;
  return owner;
}

const std::string& TemporaryNameHead() { return ThisProcess().head; }

void RemoveStaleTemporaries(const std::string& directory) {
  const std::string path = directory.empty() ? "." : directory;
  struct stat info;
  // The directory is marked before it is opened, so one that fails to open is not tried again.
  if (::stat(path.c_str(), &info) != 0 || !cleared.insert({info.st_dev, info.st_ino}).second) return;
  DIR* entries = ::opendir(path.c_str());
  if (entries == nullptr) return;
  const Self& self = ThisProcess();
  const long selfPid = static_cast<long>(::getpid());
  while (const dirent* entry = ::readdir(entries)) {
    const TemporaryOwner owner = ReadTemporaryName(entry->d_name);
    if (!owner.isTemporary) continue;
    // A process id means something only within the same boot and namespace; elsewhere the same
    // number may belong to an unrelated process.
    const bool ours = self.known && owner.hasHost && owner.host == self.host;
    const bool stale = ours ? owner.pid != selfPid && ProcessIsGone(owner.pid)
                            : OlderThanStaleAge(::dirfd(entries), entry->d_name);
    if (stale) (void)::unlinkat(::dirfd(entries), entry->d_name, 0);
  }
  ::closedir(entries);
}

}  // namespace fbpage::platform
