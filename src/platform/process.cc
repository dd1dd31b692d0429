/*
 * Keeps the standard descriptors usable and writes console text straight to them. Descriptors 0-2
 * have to be filled before other files are opened. The journal check leaves its answer in a shared
 * record that WriteErrorLine consults for each line; until it has run, lines go out without a
 * prefix.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace fbpage::platform {

bool OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is taken: this one, the lower ones being open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

void WriteDescriptor(int fd, std::string_view bytes) {
  // Each round drops what the kernel took: of 10 bytes with 4 written, 6 are tried again. An error
  // other than EINTR, or no progress, gives up the rest.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink cuts a long path without an error and adds no terminator, so a filled buffer may hold
  // a truncated path and counts as unknown.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

void WriteStandardOutput(std::string_view bytes) { WriteDescriptor(STDOUT_FILENO, bytes); }
void WriteStandardError(std::string_view bytes) { WriteDescriptor(STDERR_FILENO, bytes); }

namespace {

JournalStreams journal;

// A decimal number that fills `text` whole.
bool ReadWhole(std::string_view text, unsigned long long& value) {
  // from_chars stops at the first non-digit without an error, so "12x" yields 12 and only the end
  // check refuses it.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool IsJournalStream(int fd, const char* journalStream) {
  if (journalStream == nullptr) return false;
  const std::string_view value(journalStream);
  const std::size_t colon = value.find(':');
  unsigned long long device = 0;
  unsigned long long inode = 0;
  if (colon == std::string_view::npos || !ReadWhole(value.substr(0, colon), device) ||
      !ReadWhole(value.substr(colon + 1), inode)) {
    return false;
  }
  struct stat status{};
  if (::fstat(fd, &status) != 0) return false;
  return static_cast<unsigned long long>(status.st_dev) == device &&
         static_cast<unsigned long long>(status.st_ino) == inode;
}

void FindJournalStreams() {
  const char* value = std::getenv("JOURNAL_STREAM");
  journal.output = IsJournalStream(STDOUT_FILENO, value);
  journal.error = IsJournalStream(STDERR_FILENO, value);
}

const JournalStreams& Journal() { return journal; }

void WriteErrorLine(Severity severity, std::string_view line) {
  if (!journal.error) {
    WriteStandardError(line);
    return;
  }
  // Joined first so that prefix and line normally leave in one write, with no other writer's text
  // between them.
  std::string prefixed(severity == Severity::kError ? "<3>" : "<4>");
  prefixed += line;
  WriteStandardError(prefixed);
}

std::int64_t SecondsSinceEpoch() { return static_cast<std::int64_t>(::time(nullptr)); }

}  // namespace fbpage::platform
