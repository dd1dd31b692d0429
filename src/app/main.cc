// A run takes no arguments: everything it needs is in fbpage.cfg beside the
// program. --version and --help answer and end before anything is opened.
#include <new>

#include "app/command_line.h"
#include "app/run_main.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/failure.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "platform/stack_guard.h"
#include "text/program_directory.h"

int main(int argc, char** argv) try {
  // First, so that a signal from here on ends the run as the manual says.
  fbpage::platform::StartInterrupts();
  fbpage::platform::StartStackGuard();
  if (const fbpage::Request request = fbpage::ReadRequest(argc, argv); request != fbpage::Request::kRun) {
    return fbpage::AnswerRequest(request, fbpage::ProgramDirectory());
  }
  // With a standard descriptor closed and nothing to put in its place, the
  // console text would land in whichever file took it: end before any opens.
  if (!fbpage::platform::OpenClosedStandardDescriptors()) return fbpage::platform::kNoStandardDescriptors;
  fbpage::platform::StartConsole();
  return fbpage::RunMain(fbpage::ProgramDirectory());
} catch (const std::bad_alloc&) {
  // Before the run could start (the run itself reports its own).
  fbpage::platform::ReportOutOfMemory(fbpage::platform::Place::kAllocateMemory, argv[0]);
  return fbpage::platform::kOutOfMemory;
}
