/*
 * Splits the signals into two paths: a break is only recorded for the run to poll, while a
 * termination cleans up and exits inside the handler itself.
 */
#include "platform/interrupts.h"

#include <unistd.h>

#include <csignal>

#include "platform/exit_status.h"
#include "platform/publish.h"

namespace fbpage::platform {
namespace {

volatile std::sig_atomic_t breakPending = 0;

void OnBreak(int) { breakPending = 1; }

void OnTerminate(int) {
  DiscardAllPending();
  ::_exit(kInterrupted);
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes resume after a break instead of failing with EINTR; nanosleep is
  // not restarted, so Pause still wakes.
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void StartInterrupts() {
  Install(SIGINT, OnBreak);
  Install(SIGTERM, OnTerminate);
  Install(SIGHUP, OnTerminate);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

bool BreakRequested() { return breakPending != 0; }

}  // namespace fbpage::platform
