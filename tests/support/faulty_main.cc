// fbpage for the fault tests: the same run, but each "--fail=..." argument
// (see fault_plan.h) makes one file operation fail as the system would, and
// "--lock-retry-ms=N" waits N ms instead of 10 s for a base the BBS holds,
// each "--shrink=..." cuts a file short during the run, and each
// "--pause=..." stops the process just before one file operation.
// Only the tests build this; it reads the configuration beside itself.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/run_main.h"
#include "config/run_settings.h"
#include "fault_plan.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/interrupts.h"
#include "platform/memory_reserve.h"
#include "platform/process.h"
#include "platform/stack_guard.h"
#include "text/program_directory.h"

int main(int argc, char** argv) {
  fbpage::platform::StartInterrupts();
  fbpage::platform::StartStackGuard();
  if (!fbpage::platform::StartMemoryReserve()) return fbpage::platform::kOutOfMemory;
  if (!fbpage::platform::OpenClosedStandardDescriptors()) return fbpage::platform::kNoStandardDescriptors;
  std::vector<fbpage::testing::PlannedFault> faults;
  std::chrono::milliseconds lockRetry = fbpage::platform::kLockRetryPeriod;
  std::vector<fbpage::testing::PlannedShrink> shrinks;
  for (int i = 1; i < argc; ++i) {
    constexpr std::string_view kFail = "--fail=";
    constexpr std::string_view kShrink = "--shrink=";
    constexpr std::string_view kPause = "--pause=";
    constexpr std::string_view kLockRetryFlag = "--lock-retry-ms=";
    const std::string_view argument(argv[i]);
    if (argument.starts_with(kLockRetryFlag)) {
      const std::string_view number = argument.substr(kLockRetryFlag.size());
      long long ms = 0;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), ms);
      if (error != std::errc() || end != number.data() + number.size() || ms < 0) {
        std::fprintf(stderr, "fbpage_faulty: bad argument %s\n", argv[i]);
        return 64;
      }
      lockRetry = std::chrono::milliseconds(ms);
      continue;
    }
    fbpage::testing::PlannedFault fault;
    fbpage::testing::PlannedShrink shrink;
    if (argument.starts_with(kFail) && fbpage::testing::ParseFault(argument.substr(kFail.size()), fault)) {
      faults.push_back(fault);
    } else if (argument.starts_with(kPause) && fbpage::testing::ParsePause(argument.substr(kPause.size()), fault)) {
      faults.push_back(fault);
    } else if (argument.starts_with(kShrink) &&
               fbpage::testing::ParseShrink(argument.substr(kShrink.size()), shrink)) {
      shrinks.push_back(shrink);
    } else {
      std::fprintf(stderr, "fbpage_faulty: bad argument %s\n", argv[i]);
      return 64;
    }
  }
  fbpage::testing::SetFaultPlan(std::move(faults), std::move(shrinks));
  fbpage::platform::FindJournalStreams();
  fbpage::platform::StartConsole();
  return fbpage::RunMain({.configPath = std::string(fbpage::ConfigFilePath(fbpage::ProgramDirectory()).view()),
                          .lockRetry = lockRetry});
}
