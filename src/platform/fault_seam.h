// Where the tests break file operations on purpose. The program leaves the
// hooks unset, so nothing is ever failed; the test build of the program sets
// them to fail the operations its command line names, so faults the system
// cannot be made to give on demand (a failed close, a read error after a
// good open) can still be run end to end.
#pragma once

#include <string_view>

#include "platform/error_numbers.h"

namespace fbpage::platform {

struct FaultHooks {
  // Asked before each file operation, with the file's descriptor or (for an
  // open, create or rename) its name: the errno to fail the operation with,
  // or 0 to carry it out.
  int (*fault)(Operation operation, int fd, std::string_view name) = nullptr;
  // Told after an open or create succeeded which file the descriptor is.
  void (*opened)(int fd, std::string_view name) = nullptr;
};

// Null in the program; set only by the test build.
extern FaultHooks faultHooks;

inline int InjectedFault(Operation operation, int fd, std::string_view name) {
  return faultHooks.fault == nullptr ? 0 : faultHooks.fault(operation, fd, name);
}

inline void NoteOpened(int fd, std::string_view name) {
  if (faultHooks.opened != nullptr) faultHooks.opened(fd, name);
}

}  // namespace fbpage::platform
