// The run's stack. Under a limit of address space (ulimit -v, systemd's
// LimitAS=) or a small stack limit (ulimit -s) the stack may be unable to
// grow, which the system answers with SIGSEGV: the run would die with its
// temporary pages left. So the stack the run needs is taken at the
// start, while memory is still there, and a stack that still cannot grow
// ends the run by the failure rule: error 12 at its own place, temporary
// pages removed, old pages kept.
#pragma once

#include <cstddef>

namespace fbpage::platform {

// The stack a run needs at most (about 170 KiB: its page buffers), with room
// to spare; touched at the start.
// Under a stack limit below twice this, half the limit is touched instead.
inline constexpr std::size_t kStackReserve = 256 * 1024;

// Installs the handler of a stack that cannot grow (on a stack of its own),
// then touches the reserve. Call first in main, before any file is opened.
void StartStackGuard();

}  // namespace fbpage::platform
