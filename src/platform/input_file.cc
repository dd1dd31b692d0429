#include "platform/input_file.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/fault_seam.h"

namespace fbpage::platform {
namespace {

// The one guarded copy under way (a run has one thread): where it reads,
// and where a bus error inside it jumps back to.
sigjmp_buf guardJump;
volatile std::sig_atomic_t guarding = 0;
const char* volatile guardFrom = nullptr;
volatile std::size_t guardCount = 0;

// A bus error is what reading a page of a mapped file the file no longer
// holds gives. Inside the guarded copy it ends the copy; anywhere else it is
// a fault of the program's own and ends it as it would have.
void OnBusError(int signal, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  if (guarding != 0 && at >= guardFrom && at < guardFrom + guardCount) {
    guarding = 0;
    siglongjmp(guardJump, 1);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

bool InstallGuard() {
  static bool installed = false;
  if (installed) return true;
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  // Not blocked while handled, so the jump out needs no saved signal mask
  // (saving it would cost a system call per copy).
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  installed = ::sigaction(SIGBUS, &action, nullptr) == 0;
  return installed;
}

// Copies `count` mapped bytes; false when the file no longer holds them. A
// leaf: the jump back crosses no frame with anything to destroy.
[[gnu::noinline]] bool GuardedCopy(char* to, const char* from, std::size_t count) {
  guardFrom = from;
  guardCount = count;
  if (sigsetjmp(guardJump, 0) != 0) return false;
  guarding = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, count);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guarding = 0;
  return true;
}

void Unmap(InputFile& input) {
  if (input.mapped != nullptr) ::munmap(const_cast<char*>(input.mapped), input.mappedSize);
  input.mapped = nullptr;
  input.mappedSize = 0;
}

// Maps the file as it is at its first read; one that is empty, or does not
// map, is read with pread.
void MapAtFirstRead(InputFile& input) {
  input.mapTried = true;
  struct stat info;
  if (::fstat(input.file.fd, &info) != 0 || info.st_size <= 0 || !InstallGuard()) return;
  void* memory = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_SHARED, input.file.fd, 0);
  if (memory == MAP_FAILED) return;
  input.mapped = static_cast<const char*>(memory);
  input.mappedSize = static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

IoStatus OpenInput(FileName& name, InputFile& input) {
  input = InputFile{};
  return OpenForReading(name, input.file, input.identity);
}

IoStatus OpenInput(std::string_view name, InputFile& input) {
  FileName resolved = ResolveName(name);
  return OpenInput(resolved, input);
}

IoStatus Identify(InputFile& input) { return IdentifyFile(input.file, input.identity); }

IoStatus LookAgain(InputFile& input, bool& changed) {
  const FileIdentity before = input.identity;
  const IoStatus status = Identify(input);
  const FileIdentity now = input.identity;
  input.identity = before;
  if (status.ok() && (input.cutShort || !(now == before))) changed = true;
  return status;
}

namespace {

IoStatus ReadMappedOrNot(InputFile& input, std::uint64_t position, char* buffer, std::size_t want, std::size_t& got) {
  got = 0;
  if (const int fault = InjectedFault(Operation::kRead, input.file.fd, {}); fault != 0) {
    errno = fault;
    return StatusFromErrno(Operation::kRead, {});
  }
  if (!input.mapTried) MapAtFirstRead(input);
  if (input.mapped != nullptr && position < input.mappedSize) {
    const std::size_t held = static_cast<std::size_t>(std::min<std::uint64_t>(want, input.mappedSize - position));
    if (GuardedCopy(buffer, input.mapped + position, held)) {
      got = held;
      if (held == want) return {};
      // Past the size the file had when mapped: what it holds now.
      std::size_t more = 0;
      const IoStatus status = PreadUpTo(input.file.fd, position + held, buffer + held, want - held, more);
      got += more;
      return status;
    }
    // The file was cut short: from now on it is read as it is.
    input.cutShort = true;
    Unmap(input);
  }
  return PreadUpTo(input.file.fd, position, buffer, want, got);
}

}  // namespace

IoStatus ReadUpTo(InputFile& input, std::uint64_t position, char* buffer, std::size_t want, std::size_t& got) {
  const IoStatus status = ReadMappedOrNot(input, position, buffer, want, got);
  // Short of what the file held when it was seen before: it was cut since.
  const std::uint64_t seen = std::max(input.identity.size, input.mappedSize);
  if (status.ok() && got < want && position <= seen && seen - position >= want) input.cutShort = true;
  return status;
}

void Prefetch(const InputFile& input, std::uint64_t position, std::size_t count) {
  constexpr std::size_t kMost = 256;
  constexpr std::size_t kLine = 64;
  if (input.mapped == nullptr || position >= input.mappedSize) return;
  const std::uint64_t end = std::min<std::uint64_t>(input.mappedSize, position + std::min(count, kMost));
  // A prefetch never faults, even on a page the file no longer holds.
  for (std::uint64_t at = position; at < end; at += kLine) __builtin_prefetch(input.mapped + at, 0, 1);
  // GCC counts a prefetch as no effect at all: a function that only
  // prefetches, once not inlined, is one whose calls it drops, and with it
  // every caller that does nothing else. This empty statement is an effect
  // it keeps, so every call prefetches wherever it is compiled.
  asm volatile("");
}

IoStatus ReadAt(InputFile& input, std::uint64_t position, char* buffer, std::size_t want) {
  std::size_t got = 0;
  const IoStatus status = ReadUpTo(input, position, buffer, want, got);
  if (status.ok() && got < want) return IoStatus{kShortRead, 0};
  return status;
}

IoStatus CloseInput(InputFile& input) {
  Unmap(input);
  input.mapTried = false;
  return Close(input.file);
}

void CloseInputQuietly(InputFile& input) {
  Unmap(input);
  input.mapTried = false;
  CloseQuietly(input.file);
}

}  // namespace fbpage::platform
