#include "platform/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <set>
#include <utility>

namespace fbpage::platform {
namespace {

// Directories already cleared, by device and inode, so that two spellings of
// one directory are one.
std::set<std::pair<dev_t, ino_t>> cleared;

bool ProcessIsGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

long TemporaryOwner(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return 0;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || name[0] == '0') return 0;
  long pid = 0;
  for (const char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
    // Larger is no process id; stopping here also keeps the sum from overflowing.
    if (pid > INT_MAX) return 0;
  }
  return pid;
}

void RemoveStaleTemporaries(const std::string& directory) {
  const std::string path = directory.empty() ? "." : directory;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !cleared.insert({info.st_dev, info.st_ino}).second) return;
  DIR* entries = ::opendir(path.c_str());
  if (entries == nullptr) return;
  const long self = static_cast<long>(::getpid());
  while (const dirent* entry = ::readdir(entries)) {
    const long owner = TemporaryOwner(entry->d_name);
    if (owner != 0 && owner != self && ProcessIsGone(owner)) (void)::unlinkat(::dirfd(entries), entry->d_name, 0);
  }
  ::closedir(entries);
}

}  // namespace fbpage::platform
