#include "platform/stack_guard.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/failure.h"
#include "platform/publish.h"

namespace fbpage::platform {
namespace {

// Where the handler runs: the run's own stack is the one that is full.
alignas(16) unsigned char handlerStack[64 * 1024];

// The addresses the stack can grow into, from below the deepest it may reach
// (with the kernel's guard gap of 1 MiB and some slack) to its top.
std::uintptr_t stackLow = 0;
std::uintptr_t stackHigh = 0;
constexpr std::uintptr_t kGuardGap = 2 * 1024 * 1024;
// How far an unlimited stack is watched.
constexpr std::uintptr_t kUnlimitedSpan = std::uintptr_t{1} << 30;

struct sigaction previousAction;

void OnSegmentationFault(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (info->si_code > 0 && address >= stackLow && address < stackHigh) {
    DiscardAllPending();
    ReportOutOfMemory(Place::kGrowStack, "the stack");
    ::_exit(kOutOfMemory);
  }
  // Any other fault is what it would have been without this handler.
  ::sigaction(SIGSEGV, &previousAction, nullptr);
  if (info->si_code <= 0) ::raise(signal);
}

// Touches `pages` pages of the stack below the caller, one frame a page from
// the top down, as a deep call would. Frames of a page, so that the stack
// grows one page at a time even where every frame is probed whole.
constexpr std::size_t kPage = 4096;

[[gnu::noinline]] void TouchStack(std::size_t pages) {
  volatile unsigned char page[kPage - 256];
  page[0] = 0;
  if (pages > 1) TouchStack(pages - 1);
  page[sizeof page - 1] = page[0];  // after the call: no tail call
}

}  // namespace

void StartStackGuard() {
  rlimit limit{};
  const bool limited = ::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  const std::uintptr_t span = limited ? static_cast<std::uintptr_t>(limit.rlim_cur) : kUnlimitedSpan;
  unsigned char here = 0;
  stackHigh = reinterpret_cast<std::uintptr_t>(&here);
  stackLow = stackHigh > span + kGuardGap ? stackHigh - span - kGuardGap : 0;

  stack_t alternate{};
  alternate.ss_sp = handlerStack;
  alternate.ss_size = sizeof handlerStack;
  struct sigaction action{};
  action.sa_sigaction = OnSegmentationFault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  if (::sigaltstack(&alternate, nullptr) == 0) ::sigaction(SIGSEGV, &action, &previousAction);

  const std::size_t reserve = limited ? std::min<std::size_t>(kStackReserve, limit.rlim_cur / 2) : kStackReserve;
  TouchStack(reserve / kPage);
}

}  // namespace fbpage::platform
