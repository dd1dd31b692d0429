// fbpage takes no arguments: everything it needs is in fbpage.cfg beside it.
#include "app/run_main.h"
#include "platform/console.h"
#include "platform/process.h"
#include "text/program_directory.h"

int main() {
  fbpage::platform::StartConsole();
  fbpage::platform::ExitProcess(fbpage::RunMain(fbpage::ProgramDirectory()));
}
