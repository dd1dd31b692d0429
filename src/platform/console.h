// The console: the controlling terminal when there is one, so progress lines
// are not redirected, else standard output.
#pragma once

#include <string_view>

namespace fbpage::platform {

// Chooses the console: /dev/tty if it opens for writing, else standard
// output; with `quiet`, none: console text is dropped.
void StartConsole(bool quiet = false);

// Shows the bytes at once.
void WriteConsole(std::string_view bytes);

}  // namespace fbpage::platform
