// fbpage for the fault tests: the same run, but each "--fail=..." argument
// (see fault_plan.h) makes one file operation fail as the system would.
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
  for (int i = 1; i < argc; ++i) {
    constexpr std::string_view kFlag = "--fail=";
    const std::string_view argument(argv[i]);
    fbpage::testing::PlannedFault fault;
    if (!argument.starts_with(kFlag) || !fbpage::testing::ParseFault(argument.substr(kFlag.size()), fault)) {
      std::fprintf(stderr, "fbpage_faulty: bad argument %s\n", argv[i]);
      return 64;
    }
    faults.push_back(fault);
  }
  fbpage::testing::SetFaultPlan(std::move(faults));
  fbpage::platform::StartInterrupts();
  fbpage::platform::StartConsole();
  return fbpage::RunMain(fbpage::ProgramDirectory());
}
