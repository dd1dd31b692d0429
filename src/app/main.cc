// fbpage takes no arguments: everything it needs is in fbpage.cfg beside it.
#include "app/run_main.h"
#include "platform/console.h"
#include "platform/process.h"
#include "text/program_directory.h"

int main() {
  // With a standard descriptor closed and nothing to put in its place, the
  // console text would land in whichever file took it: end before any opens.
  constexpr int kNoStandardDescriptors = 255;
  if (!fbpage::platform::OpenClosedStandardDescriptors()) fbpage::platform::ExitProcess(kNoStandardDescriptors);
  fbpage::platform::StartConsole();
  fbpage::platform::ExitProcess(fbpage::RunMain(fbpage::ProgramDirectory()));
}
