#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "platform/process.h"
#include "platform/publish.h"

namespace fbpage::platform {
namespace {

constexpr int kInterruptStatus = 255;

int consoleFd = STDOUT_FILENO;
volatile std::sig_atomic_t breakPending = 0;

void OnBreak(int) { breakPending = 1; }

void OnTerminate(int) {
  DiscardAllPending();
  ::_exit(kInterruptStatus);
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void StartConsole() {
  Install(SIGINT, OnBreak);
  Install(SIGTERM, OnTerminate);
  Install(SIGHUP, OnTerminate);
  // A closed reader of the console must not kill the run before its pages are done.
  ::signal(SIGPIPE, SIG_IGN);
  const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) consoleFd = tty;
}

void WriteConsole(std::string_view bytes) {
  WriteDescriptor(consoleFd, bytes);
  if (breakPending) {
    WriteDescriptor(consoleFd, "^C\r\n");
    ExitProcess(kInterruptStatus);
  }
}

}  // namespace fbpage::platform
