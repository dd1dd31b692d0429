// Where the tests break file operations on purpose. The program itself links
// no_faults.cc, which never breaks anything; the test build of the program
// links a version that fails the operations its command line names, so
// faults the system cannot be made to give on demand (a failed close, a read
// error after a good open) can still be run end to end.
#pragma once

#include <string_view>

#include "platform/error_numbers.h"

namespace fbpage::platform {

// Asked before each file operation, with the file's descriptor or (for an
// open, create or rename) its name: the errno to fail the operation with,
// or 0 to carry it out.
int InjectedFault(Operation operation, int fd, std::string_view name);

// Told after an open or create succeeded which file the descriptor is.
void NoteOpened(int fd, std::string_view name);

}  // namespace fbpage::platform
