// The console: the controlling terminal when there is one, so progress lines
// are not redirected, else standard output. Also the interrupt signals.
#pragma once

#include <string_view>

namespace fbpage::platform {

// Chooses the console (/dev/tty if it opens for writing) and installs the
// signal handlers: SIGINT is a break that takes effect at the next console
// output; SIGTERM and SIGHUP end the run at once with status 255.
void StartConsole();

// Shows the bytes at once. After a break it also shows "^C", a line end, and
// ends the run with status 255.
void WriteConsole(std::string_view bytes);

}  // namespace fbpage::platform
