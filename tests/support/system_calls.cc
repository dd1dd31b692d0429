#include "system_calls.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "filebase_writer.h"

namespace fbpage::testing {
namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, __WALL) < 0) Require(errno == EINTR);
  return status;
}

}  // namespace

TracedRun CountSystemCalls(const std::string& program, const std::string& workingDirectory,
                           const std::vector<std::string>& arguments) {
  // LeakSanitizer stops the program's threads by tracing them, which a traced
  // program cannot; a sanitized build is counted without it.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string saved = sanitizer == nullptr ? "" : sanitizer;
  ::setenv("ASAN_OPTIONS", (saved + ":detect_leaks=0").c_str(), 1);
  // The program waits for a byte before it starts, so it is traced from its exec on.
  int hold[2];
  Require(::pipe(hold) == 0);
  const CapturePaths capture = MakeCapturePaths();
  const pid_t pid = StartProgram(program, workingDirectory, capture.out, capture.err, arguments,
                                 HeldUntilReadable(hold[0]));
  if (sanitizer == nullptr) {
    ::unsetenv("ASAN_OPTIONS");
  } else {
    ::setenv("ASAN_OPTIONS", saved.c_str(), 1);
  }
  ::close(hold[0]);
  Require(::ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) == 0);
  int status = WaitFor(pid);
  Require(WIFSTOPPED(status));
  // Each thread the program starts is traced from its start too.
  Require(::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                   PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE) == 0);
  const char byte = 1;
  Require(::write(hold[1], &byte, 1) == 1);
  ::close(hold[1]);

  TracedRun traced;
  bool started = false;
  Require(::ptrace(PTRACE_SYSCALL, pid, nullptr, 0) == 0);
  for (;;) {
    pid_t thread = 0;
    while ((thread = ::waitpid(-1, &status, __WALL)) < 0) Require(errno == EINTR);
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (thread == pid) break;
      continue;  // a thread that ended
    }
    if (!WIFSTOPPED(status)) continue;
    const int signal = WSTOPSIG(status);
    int deliver = 0;
    if (signal == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      Require(::ptrace(PTRACE_GET_SYSCALL_INFO, thread, sizeof info, &info) > 0);
      // Counted from the exec on: the attach finds the child anywhere in
      // its setup before it.
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY && (started || info.entry.nr == SYS_execve)) {
        started = true;
        ++traced.calls;
        if (info.entry.nr == SYS_write) ++traced.writes;
        switch (info.entry.nr) {
          case SYS_open: case SYS_openat: case SYS_read: case SYS_pread64: case SYS_readv: case SYS_preadv:
          case SYS_lseek: case SYS_fstat: case SYS_newfstatat: case SYS_fcntl: case SYS_getdents64:
            ++traced.fileCalls;
            break;
          default:
            break;
        }
      }
    } else if (signal != SIGTRAP && signal != SIGSTOP) {
      deliver = signal;  // the program's own signal, passed on
    }
    // A thread may have ended between its stop and this restart.
    ::ptrace(PTRACE_SYSCALL, thread, nullptr, deliver);
  }
  if (WIFEXITED(status)) traced.run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) traced.run.signal = WTERMSIG(status);
  traced.run.out = ReadWholeFile(capture.out);
  traced.run.err = ReadWholeFile(capture.err);
  std::remove(capture.out.c_str());
  std::remove(capture.err.c_str());
  return traced;
}

}  // namespace fbpage::testing
