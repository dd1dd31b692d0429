// The program as shipped: no file operation is ever failed on purpose.
#include "platform/fault_seam.h"

namespace fbpage::platform {

int InjectedFault(Operation, int, std::string_view) { return 0; }
void NoteOpened(int, std::string_view) {}

}  // namespace fbpage::platform
