// fbpage takes no arguments: everything it needs is in fbpage.cfg beside it.
#include "app/run_main.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "text/program_directory.h"

int main() {
  fbpage::platform::StartInterrupts();
  fbpage::platform::StartConsole();
  return fbpage::RunMain(fbpage::ProgramDirectory());
}
