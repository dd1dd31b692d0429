// fbpage for the fault tests: the same run, but each "--fail=..." argument
// (see fault_plan.h) makes one file operation fail as the system would, and
// each "--shrink=..." cuts a file short during the run.
// Only the tests build this; the program itself takes no arguments.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/run_main.h"
#include "fault_plan.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "text/program_directory.h"

int main(int argc, char** argv) {
  if (!fbpage::platform::OpenClosedStandardDescriptors()) return fbpage::platform::kNoStandardDescriptors;
  std::vector<fbpage::testing::PlannedFault> faults;
  std::vector<fbpage::testing::PlannedShrink> shrinks;
  for (int i = 1; i < argc; ++i) {
    constexpr std::string_view kFail = "--fail=";
    constexpr std::string_view kShrink = "--shrink=";
    const std::string_view argument(argv[i]);
    fbpage::testing::PlannedFault fault;
    fbpage::testing::PlannedShrink shrink;
    if (argument.starts_with(kFail) && fbpage::testing::ParseFault(argument.substr(kFail.size()), fault)) {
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
  fbpage::platform::StartInterrupts();
  fbpage::platform::StartConsole();
  return fbpage::RunMain(fbpage::ProgramDirectory());
}
